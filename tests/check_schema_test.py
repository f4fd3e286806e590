#!/usr/bin/env python3
"""meshtool check --json on the bundled examples and the fuzzing seeds: the
document follows frontend/check_report.schema.json, every file's report is
exactly what meshprobe prints when run from the file's folder, and the texts
of the findings put together are that report.

Then meshtool dump --json on every file that loads follows
frontend/dump_report.schema.json, beside it, and tells what the text listing
tells: the same table lines and, in order, the same tree.

    check_schema_test.py MESHTOOL MESHPROBE SCHEMA EXAMPLES CORPUS
"""
import json
import os
import subprocess
import sys

try:
    import jsonschema
except ImportError:
    sys.exit("this test needs the Debian package python3-jsonschema")


def latin1(text):
    return text.encode("latin-1")


def joined(findings):
    return "".join(finding["text"] for finding in findings)


def check_texts(findings, where):
    for finding in findings:
        if finding["kind"] == "track-object":
            header, _, rest = finding["text"].partition("\n")
            assert header.endswith("Report:"), where
            inner = finding["error"]["message"] + "\n" if "error" in finding else joined(finding["findings"])
            assert rest == inner, where
            check_texts(finding.get("findings", []), where)


def main():
    meshtool, meshprobe, schema_path, examples, corpus = sys.argv[1:6]
    with open(schema_path, encoding="utf-8") as file:
        schema = json.load(file)
    jsonschema.Draft202012Validator.check_schema(schema)
    validator = jsonschema.Draft202012Validator(schema)

    seeds = sorted(os.path.join(corpus, name) for name in os.listdir(corpus))
    run = subprocess.run([meshtool, "check", "--json", "--jobs", "2", ".", *seeds],
                         cwd=examples, capture_output=True, check=False)
    assert run.returncode == 1, run.stderr
    document = json.loads(run.stdout.decode("utf-8"))
    errors = sorted(validator.iter_errors(document), key=lambda error: list(error.path))
    for error in errors:
        print(f"{'/'.join(map(str, error.path))}: {error.message}", file=sys.stderr)
    assert not errors

    files = document["files"]
    assert [entry["path"] for entry in files] == sorted(entry["path"] for entry in files)
    assert len(files) == document["summary"]["files"] > len(seeds)
    for entry in files:
        path = os.path.join(examples, entry["path"])
        folder, name = os.path.split(path)
        shown = subprocess.run([meshprobe, name], cwd=folder, capture_output=True, check=False)
        assert latin1(entry["report"]) == shown.stdout, entry["path"]
        broken = entry["status"] in ("format-error", "failed")
        assert shown.returncode == (255 if broken else 0), entry["path"]
        if entry["status"] == "findings":
            assert joined(entry["findings"]) == entry["report"], entry["path"]
        check_texts(entry["findings"], entry["path"])
    print(f"{len(files)} files: valid, and each report is meshprobe's")

    with open(os.path.join(os.path.dirname(schema_path), "dump_report.schema.json"), encoding="utf-8") as file:
        dump_schema = json.load(file)
    jsonschema.Draft202012Validator.check_schema(dump_schema)
    dump_validator = jsonschema.Draft202012Validator(dump_schema)
    dumped = 0
    for entry in files:
        if entry["status"] in ("format-error", "failed"):
            continue
        path = os.path.join(examples, entry["path"])
        text = subprocess.run([meshtool, "dump", path], capture_output=True, check=True).stdout.decode("latin-1")
        data = json.loads(subprocess.run([meshtool, "dump", "--json", path], capture_output=True, check=True).stdout)
        errors = list(dump_validator.iter_errors(data))
        assert not errors, (entry["path"], errors[0].message)
        table, tree = text.split("Tree:\n")
        assert ["  %d: %s" % (n["index"], n["line"]) for n in data["nodes"]] == table.splitlines()[1:], entry["path"]
        lines = tree.splitlines()
        assert len(lines) == len(data["tree"]), entry["path"]
        for line, reference in zip(lines, data["tree"]):
            # The indent of its depth off; a line may end in a space (a
            # descriptor without a name).
            shown = line.lstrip(" ")
            mark = "[%d] " % reference["depth"] if reference["depth"] > 32 else ""
            assert shown == mark + reference["line"], (entry["path"], line)
            if reference["node"] is None:
                assert shown.endswith("null"), (entry["path"], line)
            elif reference["first"]:
                assert shown.split("] ")[-1].startswith("%d " % reference["node"]), (entry["path"], line)
            else:
                assert shown.endswith("-> %d (see above)" % reference["node"]), (entry["path"], line)
        dumped += 1
    print(f"{dumped} dumps: valid, and each is the text listing")


if __name__ == "__main__":
    main()
