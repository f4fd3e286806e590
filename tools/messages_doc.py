#!/usr/bin/env python3
"""Writes docs/messages.md, the list of every message and its code, from the
catalogue that meshtool carries (`meshtool explain --json`).

    tools/messages_doc.py MESHTOOL > docs/messages.md
"""
import json
import subprocess
import sys

FAMILIES = [
    ("MP1", "The container and the reader"),
    ("MP2", "Node bodies"),
    ("MP3", "The reports: files referred to and the root"),
    ("MP4", "Consistency (meshtool validate)"),
    ("MP5", "Running: opening, memory, writing, a changed file"),
]


def markdown(catalogue):
    lines = [
        "# Messages of meshprobe and meshtool",
        "",
        "Generated from the catalogue in frontend/messages.cpp by tools/messages_doc.py; do not edit.",
        "`meshtool explain CODE` or `meshtool explain 'LINE'` prints one entry. In a text,",
        "`{name}`, `{descriptor}` and `{index}` stand for what the line fills in.",
        "",
    ]
    for prefix, title in FAMILIES:
        entries = [entry for entry in catalogue["messages"] if entry["code"].startswith(prefix)]
        lines += [f"## {prefix}xxx: {title} ({len(entries)} entries)", ""]
        for entry in entries:
            lines += [
                f"### {entry['code']}: {entry['text']}",
                "",
                f"- Severity: {entry['severity']}",
                f"- Where: {entry['where']}",
                f"- Meaning: {entry['meaning']}",
                f"- Action: {entry['action']}",
                "",
            ]
    return "\n".join(lines)


def catalogue_of(meshtool):
    shown = subprocess.run([meshtool, "explain", "--json"], capture_output=True, check=True)
    return json.loads(shown.stdout.decode("utf-8"))


if __name__ == "__main__":
    sys.stdout.write(markdown(catalogue_of(sys.argv[1])))
