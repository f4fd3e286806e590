#!/usr/bin/env python3
"""meshtool check's reports for CI on the bundled examples, written in one run
through --format and --output: SARIF valid by Microsoft's SARIF multitool
(npm, tools/sarif) with GitHub code scanning's rules and by the schema it
ships, with the same fingerprints from one run to the next; JUnit XML, GitHub
workflow commands, each telling the same findings as the JSON; a baseline;
names beyond ASCII; and the wrong uses that end with status 2.

    reports_test.py MESHTOOL SOURCE_DIR WORK_DIR
Exits with 77 (skipped) when npm is missing.
"""
import json
import os
import re
import shutil
import subprocess
import sys
import xml.etree.ElementTree as ElementTree
from urllib.parse import quote

import jsonschema

SKIPPED = 77


def multitool(source_dir):
    """The multitool's executable, installed from tools/sarif's lock file when
    missing; the schema it ships; the configuration that turns GitHub's rules on."""
    folder = os.path.join(source_dir, "tools", "sarif")
    package = os.path.join(folder, "node_modules", "@microsoft", "sarif-multitool-linux")
    if not os.path.isdir(package):
        if shutil.which("npm") is None:
            print("SKIPPED: npm is missing, so the SARIF multitool cannot be installed "
                  "(Debian: apt-get install npm)")
            sys.exit(SKIPPED)
        subprocess.run(["npm", "ci", "--no-audit", "--no-fund"], cwd=folder, check=True)
    tool = os.path.join(package, "Sarif.Multitool")
    os.chmod(tool, 0o755)
    return tool, os.path.join(package, "sarif-2.1.0.json"), os.path.join(folder, "github.configuration.xml")


def run(meshtool, *args, cwd):
    return subprocess.run([meshtool, *args], cwd=cwd, capture_output=True, check=False)


def problems_of(document):
    """(path, code, text) of every finding and error of a JSON report, in order."""
    found = []
    for entry in document["files"]:
        for finding in entry["findings"]:
            found.append((quote(entry["path"]), finding["code"], finding["text"].rstrip("\n")))
        if "error" in entry:
            found.append((quote(entry["path"]), entry["error"]["code"], entry["error"]["message"]))
    return found


def fingerprints(sarif):
    return [result["partialFingerprints"]["meshprobe/v1"] for result in sarif["runs"][0]["results"]]


def check_sarif(path, multitool_files, document):
    tool, schema_path, github_rules = multitool_files
    with open(path, encoding="utf-8") as file:
        sarif = json.load(file)
    with open(schema_path, encoding="utf-8") as file:
        jsonschema.Draft202012Validator(json.load(file)).validate(sarif)
    checked = path + ".validated"
    if os.path.exists(checked):
        os.remove(checked)
    # GitHub's rules run only when their kind is chosen, and GH1001-GH1007
    # only when the configuration turns them on.
    validation = subprocess.run([tool, "validate", path, "-o", checked, "--rule-kind", "Sarif;Ghas",
                                 "-c", github_rules], capture_output=True, check=False)
    output = validation.stdout.decode("utf-8", "replace")
    assert validation.returncode == 0 and " error " not in output, output
    run_ = sarif["runs"][0]
    rules = [rule["id"] for rule in run_["tool"]["driver"]["rules"]]
    results = run_["results"]
    assert [(r["locations"][0]["physicalLocation"]["artifactLocation"]["uri"], r["ruleId"], r["message"]["text"])
            for r in results] == problems_of(document)
    assert sorted(rules) == sorted({r["ruleId"] for r in results})
    for result in results:
        assert rules[result["ruleIndex"]] == result["ruleId"]
        region = result["locations"][0]["physicalLocation"]["region"]
        assert region["startLine"] == 1 and "byteOffset" in region, region
    # Results share a fingerprint exactly when they share path, code, message
    # and descriptors, whatever their offsets and node numbers: the copy of a
    # file under another name has fingerprints of its own.
    def identity(result):
        location = result["locations"][0]
        chain = location.get("logicalLocations", [{}])[0].get("fullyQualifiedName", "")
        return (location["physicalLocation"]["artifactLocation"]["uri"], result["ruleId"], result["message"]["text"],
                re.sub(r"node \d+ ", "", chain))
    assert all(re.fullmatch(r"[0-9a-f]{16}", value) for value in fingerprints(sarif)), fingerprints(sarif)
    pairs = set(zip(map(identity, results), fingerprints(sarif)))
    assert len(pairs) == len({key for key, _ in pairs}) == len({value for _, value in pairs}), pairs
    return sarif


def main():
    meshtool, source_dir, work = sys.argv[1:4]
    tools = multitool(source_dir)
    shutil.rmtree(work, ignore_errors=True)
    examples = os.path.join(work, "examples")
    shutil.copytree(os.path.join(source_dir, "examples"), examples)
    # A name beyond ASCII: its byte as a Latin-1 character, percent-encoded in URIs.
    objects = os.fsencode(os.path.join(examples, "objects"))
    shutil.copy(os.path.join(objects, b"pit_building.3do"), os.path.join(objects, b"caf\xe9, 100%.3do"))

    out = os.path.join(work, "reports")
    os.mkdir(out)
    files = {form: os.path.join(out, "report." + form) for form in ("json", "sarif", "junit", "github")}
    shown = run(meshtool, "check", "--format", "sarif", *(f"--output={form}:{path}" for form, path in files.items()),
                ".", cwd=examples)
    assert shown.returncode == 1, shown.stderr
    with open(files["json"], encoding="utf-8") as file:
        document = json.load(file)
    with open(files["sarif"], "rb") as file:
        assert file.read() == shown.stdout, "--format and --output write the same SARIF"
    sarif = check_sarif(files["sarif"], tools, document)
    uris = {r["locations"][0]["physicalLocation"]["artifactLocation"]["uri"] for r in sarif["runs"][0]["results"]}
    assert "objects/caf%C3%A9%2C%20100%25.3do" in uris, uris

    suite = ElementTree.parse(files["junit"]).getroot()
    cases = suite.findall("testcase")
    assert [case.get("name") for case in cases] == [entry["path"] for entry in document["files"]]
    failed = [case.get("name") for case in cases if case.find("failure") is not None]
    assert failed == [entry["path"] for entry in document["files"] if entry["status"] != "ok"]
    assert suite.get("failures") == str(len(failed)) and "objects/café, 100%.3do" in failed
    assert "[MP3001]" in suite.find("testcase/failure").text

    with open(files["github"], encoding="utf-8") as file:
        commands = file.read().splitlines()
    assert len(commands) == len(sarif["runs"][0]["results"])
    for command in commands:
        assert re.fullmatch(r"::(error|warning|notice) file=[^,:]+,title=MP\d{4}::[^\r\n]+", command), command
    assert "::error file=objects/café%2C 100%25.3do,title=MP3001::MIP File pit_sign.mip not found." in commands
    assert any("Report:%0A" in command for command in commands), "a track object's lines in one message"

    # Everything in the baseline: status 0, each finding and error marked.
    again = run(meshtool, "check", "--format", "json", "--baseline", files["json"],
                "--output", "sarif:" + files["sarif"], ".", cwd=examples)
    assert again.returncode == 0, again.stderr
    marked = json.loads(again.stdout)
    assert marked["summary"]["new"] == 0 and marked["summary"]["baseline"] == len(problems_of(document))
    second = check_sarif(files["sarif"], tools, document)
    assert {r["baselineState"] for r in second["runs"][0]["results"]} == {"unchanged"}
    assert fingerprints(second) == fingerprints(sarif), "a second run gives the same fingerprints"
    # A finding the baseline does not hold counts; one of a file gone is not matched.
    os.remove(os.path.join(examples, "objects", "pit_far.mip"))
    new = run(meshtool, "check", "--json", "--baseline", files["json"], "objects", cwd=examples)
    assert new.returncode == 1 and json.loads(new.stdout)["summary"]["new"] == 2, new.stdout

    # Wrong uses end with status 2 before anything is checked.
    with open(os.path.join(work, "other.json"), "w", encoding="utf-8") as file:
        json.dump({"version": 2, "files": []}, file)
    with open(os.path.join(work, "broken.json"), "w", encoding="utf-8") as file:
        file.write("{")
    for args, message in [
        (["--format", "xml"], "--format"),
        (["--output", "sarif:" + out], "it is a folder"),
        (["--output", "sarif:" + os.path.join(work, "none", "x.sarif")], "cannot write"),
        (["--output", "yaml:x"], "expected FORMAT:FILE"),
        (["--baseline", os.path.join(work, "missing.json")], "cannot be read"),
        (["--baseline", os.path.join(work, "broken.json")], "is not JSON"),
        (["--baseline", os.path.join(work, "other.json")], "another version"),
    ]:
        wrong = run(meshtool, "check", *args, ".", cwd=examples)
        assert wrong.returncode == 2 and wrong.stdout == b"", (args, wrong.stdout)
        assert message in wrong.stderr.decode(), (args, wrong.stderr)
    # A report that fails while it is written is named at the end, after the check.
    if os.path.exists("/dev/full"):
        full = run(meshtool, "check", "--output", "json:/dev/full", ".", cwd=examples)
        assert full.returncode == 1 and full.stdout.endswith(b" broken.\n"), full.stdout
        assert full.stderr == b"meshtool check: could not write /dev/full to the end\n", full.stderr
    print(f"{len(sarif['runs'][0]['results'])} SARIF results valid; JUnit, GitHub, baseline and wrong uses as expected")


if __name__ == "__main__":
    main()
