#!/usr/bin/env python3
"""The catalogue of messages against the sources and the programs:

- every message literal of model/ and frontend/ is part of a catalogue text,
  and every catalogue text is made of literals that the code holds, or is
  printed from the catalogue by a code that the code names (a report line);
- docs/messages.md and the DIAGNOSTICS section of man/meshtool.1.in are what
  tools/messages_doc.py makes of the catalogue;
- `meshtool explain` knows every line that meshprobe prints for the bundled
  examples, and every finding and error line of `meshtool check`.

    messages_test.py MESHTOOL MESHPROBE SOURCE_DIR
"""
import os
import re
import subprocess
import sys

LITERAL = re.compile(r'"((?:[^"\\]|\\.)*)"')
MARK = re.compile(r"\{[a-z]+\}")

# Literals that are not messages: usage and help texts, listings, the
# summary and headers of check, command-line errors, the layout of a JSON
# document written a piece at a time, and names.
NOT_MESSAGES = re.compile(
    r"^(Usage|meshprobe Usage|See readme|Exit status|check: |2 usage|Checked |Node table|Tree:|"
    r"meshtool |meshtool: |Run 'meshtool --help|: no such|: no message|N must be|  meshtool|\s|Severity: |Where: |Meaning: |Action: |FORMAT:FILE|REPORT\.json|"
    r"Show this|The same as|The report on|Files and|Files checked|A code such|Print the|Explain a|Check files|"
    r"expected FORMAT|cannot |could not |no such|no message|give a code|is not a report|is a report|is not JSON|"
    r"the baseline|it is a folder|No example| new finding| in the baseline|filename|meshprob |"
    r"each Code constant|no registry row|\\tfilename|: no body|\] |-> |\{\n|,\n)"
)

HELP_CALLS = ("add_option(", "add_flag(", "add_subcommand(", "addCommand(", "plainCommand(", "set_help_flag(",
              "footer(", "make_usage(")

# The files that print messages: the model's format errors, the reports, and
# the drivers. check's own lines, listings and help texts are not messages.
SOURCES = {
    "model": None,
    "frontend": ("driver.cpp", "file_report.cpp", "findings.cpp", "meshtool.cpp", "object_report.cpp", "track_report.cpp"),
}


def unescape(text):
    return text.replace("\\n", "\n").replace("\\t", "\t").replace('\\"', '"').replace("\\\\", "\\")


def literals(source_dir):
    found = []
    for folder, names in SOURCES.items():
        for name in sorted(os.listdir(os.path.join(source_dir, folder))):
            if not name.endswith((".cpp", ".h")) or (names and name not in names):
                continue
            path = os.path.join(source_dir, folder, name)
            with open(path, encoding="utf-8") as file:
                in_help = False
                for number, line in enumerate(file, 1):
                    stripped = line.strip()
                    if stripped.startswith(("#include", "//", "static_assert")):
                        continue
                    # The command line's own help: descriptions of commands and
                    # options, whole statements that may span several lines.
                    in_help = in_help or any(call in line for call in HELP_CALLS)
                    if in_help:
                        in_help = not stripped.endswith((";", "{"))
                        continue
                    for match in LITERAL.finditer(line):
                        found.append((f"{folder}/{name}:{number}", unescape(match.group(1))))
    return found


def is_message(text):
    # A sentence or a piece of one: words and a space, or a closing full stop.
    return (" " in text or text.endswith(".")) and not NOT_MESSAGES.match(text) and text.strip() not in ("", ".")


def check_sources(catalogue, source_dir):
    printed = [text for _, text in literals(source_dir)]
    # A report line is its entry's text with the marks filled in: the code
    # that prints it names the entry by its code.
    rendered = {entry["code"] for entry in catalogue["messages"] if entry["code"] in printed}
    texts = [entry["text"] for entry in catalogue["messages"]]
    pieces_of = {entry["text"]: [piece for piece in MARK.split(entry["text"]) if piece.strip()]
                 for entry in catalogue["messages"] if entry["code"] not in rendered}
    problems = []
    for where, text in literals(source_dir):
        if not is_message(text):
            continue
        piece = text.strip("\n\t")
        if not any(piece in candidate for candidate in texts):
            problems.append(f"{where}: {piece!r} has no entry in the catalogue")
    for text, pieces in pieces_of.items():
        for piece in pieces:
            if not any(piece.strip() in literal for literal in printed):
                problems.append(f"catalogue: {text!r}: no code prints {piece!r}")
    return problems


def explains(meshtool, line):
    run = subprocess.run([meshtool, "explain", line], capture_output=True, check=False)
    return run.returncode == 0


def main():
    meshtool, meshprobe, source_dir = sys.argv[1:4]
    sys.path.insert(0, os.path.join(source_dir, "tools"))
    import messages_doc

    catalogue = messages_doc.catalogue_of(meshtool)
    problems = check_sources(catalogue, source_dir)
    codes = [entry["code"] for entry in catalogue["messages"]]
    if codes != sorted(set(codes)) or not all(re.fullmatch(r"MP[1-5]\d{3}", code) for code in codes):
        problems.append("codes must be unique, in order, MP and four digits")

    with open(os.path.join(source_dir, "docs", "messages.md"), encoding="utf-8") as file:
        if file.read() != messages_doc.markdown(catalogue):
            problems.append("docs/messages.md is not current: run tools/messages_doc.py MESHTOOL > docs/messages.md")
    with open(os.path.join(source_dir, "man", "meshtool.1.in"), encoding="utf-8") as file:
        page = file.read()
        if page != messages_doc.with_man_section(page, catalogue):
            problems.append("man/meshtool.1.in's DIAGNOSTICS are not current: run tools/messages_doc.py MESHTOOL --man man/meshtool.1.in")

    examples = os.path.join(source_dir, "examples")
    lines = []
    for folder, _, names in sorted(os.walk(examples)):
        for name in sorted(names):
            if name.lower().endswith((".3do", ".ptf")):
                shown = subprocess.run([meshprobe, name], cwd=folder, capture_output=True, check=False)
                lines += shown.stdout.decode("latin-1").splitlines()
    checked = subprocess.run([meshtool, "check", "."], cwd=examples, capture_output=True, check=False)
    lines += [line for line in checked.stdout.decode("latin-1").splitlines()
              if line.startswith(" ") or line.endswith(": no problems") or "[MP" in line]
    assert lines, "the examples printed nothing"
    for line in sorted(set(lines)):
        if not explains(meshtool, line):
            problems.append(f"meshtool explain does not know the line {line!r}")

    for problem in problems:
        print(problem, file=sys.stderr)
    assert not problems
    print(f"{len(codes)} entries; every message has one; {len(set(lines))} example lines explained")


if __name__ == "__main__":
    main()
