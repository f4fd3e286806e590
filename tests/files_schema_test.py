#!/usr/bin/env python3
"""meshtool files --format json on the bundled examples and the fuzzing
seeds: the document follows frontend/files_report.schema.json, its summary
counts what it lists, and the text form ends with the same counts. Then
what --needed lists, packed with zip -@ and unpacked elsewhere, checks as
the original does.

    files_schema_test.py MESHTOOL SCHEMA EXAMPLES CORPUS
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

try:
    import jsonschema
except ImportError:
    sys.exit("this test needs the Debian package python3-jsonschema")


def references(entries):
    for entry in entries:
        yield entry
        yield from references(entry.get("references", []))


def main():
    meshtool, schema_path, examples, corpus = sys.argv[1:5]
    with open(schema_path, encoding="utf-8") as file:
        schema = json.load(file)
    jsonschema.Draft202012Validator.check_schema(schema)
    validator = jsonschema.Draft202012Validator(schema)

    seeds = sorted(os.path.join(corpus, name) for name in os.listdir(corpus))
    run = subprocess.run([meshtool, "files", "--format", "json", ".", *seeds],
                         cwd=examples, capture_output=True, check=False)
    assert run.returncode in (0, 1), run.stderr
    document = json.loads(run.stdout.decode("utf-8"))
    errors = sorted(validator.iter_errors(document), key=lambda error: list(error.path))
    for error in errors:
        print(f"{'/'.join(map(str, error.path))}: {error.message}", file=sys.stderr)
    assert not errors

    listed = [ref for entry in document["files"] for ref in references(entry["references"])]
    summary = document["summary"]
    assert summary["files"] == len(document["files"]) > len(seeds)
    assert summary["references"] == len(listed)
    for status, key in [("found", "found"), ("other-case", "otherCase"), ("elsewhere", "elsewhere"), ("missing", "missing")]:
        assert summary[key] == sum(1 for ref in listed if ref["status"] == status), key
    assert summary["unreferenced"] == len(document["unreferenced"])
    assert summary["unreferencedBytes"] == sum(entry["size"] for entry in document["unreferenced"])
    broken = any("error" in entry for entry in document["files"])
    assert run.returncode == (1 if broken or summary["missing"] or summary["elsewhere"] else 0)

    text = subprocess.run([meshtool, "files", ".", *seeds], cwd=examples, capture_output=True, check=False)
    assert text.returncode == run.returncode
    last = text.stdout.decode("latin-1").splitlines()[-1]
    assert last.startswith(f"{summary['unreferenced']} unreferenced file"), last
    print(f"{len(document['files'])} files, {len(listed)} references: valid, and the counts agree")

    # What --needed lists, packed with zip -@ and unpacked elsewhere, is a
    # release that check finds as the original.
    if not (shutil.which("zip") and shutil.which("unzip")):
        print("zip or unzip is missing: the packed release is not tried")
        return
    with tempfile.TemporaryDirectory() as work:
        original = os.path.join(work, "original")
        release = os.path.join(work, "release")
        shutil.copytree(os.path.join(examples, "track"), os.path.join(original, "track"))
        with open(os.path.join(original, "track", "millbrook", "leftover.mip"), "wb") as file:
            file.write(b"old")
        packed = subprocess.run(f"'{meshtool}' files --needed track/ | zip -q release.zip -@", shell=True,
                                cwd=original, capture_output=True, check=False)
        assert packed.returncode == 0, packed.stderr
        subprocess.run(["unzip", "-q", os.path.join(original, "release.zip"), "-d", release], check=True)
        assert not os.path.exists(os.path.join(release, "track", "millbrook", "leftover.mip"))
        checks = [subprocess.run([meshtool, "check", "track"], cwd=folder, capture_output=True, check=False)
                  for folder in (original, release)]
        assert checks[0].stdout == checks[1].stdout and checks[0].returncode == checks[1].returncode, checks[1].stdout
        print("the packed release checks as the original")


if __name__ == "__main__":
    main()
