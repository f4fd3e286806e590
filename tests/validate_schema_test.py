#!/usr/bin/env python3
"""meshtool validate --format json against frontend/validate_report.schema.json:
on the bundled examples (every node consistent) and on files built here with
inconsistent nodes, whose infinite values must come out as strings.
The text form names the same rules, with the same texts, and check
--validate --json reports them as findings, by check's own schema.

    validate_schema_test.py MESHTOOL SCHEMA EXAMPLES WORKDIR
"""
import json
import math
import os
import struct
import subprocess
import sys

try:
    import jsonschema
except ImportError:
    sys.exit("this test needs the Debian package python3-jsonschema")


class Bytes:
    """Objects in file order, as tests/fixture/bytes.cpp writes them."""

    def __init__(self):
        self.data = bytearray()
        self.table = 1
        self.descriptors = {}

    def u32(self, value):
        self.data += struct.pack("<I", value)
        return self

    def f64(self, value):
        self.data += struct.pack("<d", value)
        return self

    def text(self, value):
        self.u32(len(value) + 1)
        self.data += value.encode("latin-1") + b"\0"
        return self

    def object(self, descriptor):
        self.u32(self.table)
        self.table += 1
        if descriptor in self.descriptors:
            self.u32(self.descriptors[descriptor])
        else:
            self.descriptors[descriptor] = self.table
            self.u32(self.table)
            self.table += 1
            self.text(descriptor)
        return self.u32(1).u32(0)

    def box(self, version, trailing):
        self.u32(version).u32(1)
        self.data += bytes(range(48))
        return self.u32(trailing)

    def app_node(self, name):
        return self.object("AppNodeDescriptor").box(1, 1).u32(1).text(name)


def group():
    """A group of two app nodes, the second without a name."""
    file = Bytes()
    file.object("GroupDescriptor").box(1, 1).u32(2).u32(8)
    file.app_node("near").app_node("")
    return bytes(file.data)


def point_light():
    """A point light whose first value is minus infinity."""
    file = Bytes()
    file.object("PointLightDescriptor").u32(1).u32(3).f64(-math.inf)
    for _ in range(9):
        file.f64(1.0)
    return bytes(file.data)


def validate(meshtool, path, *options):
    return subprocess.run([meshtool, "validate", *options, path], capture_output=True, check=False)


def main():
    meshtool, schema_path, examples, workdir = sys.argv[1:5]
    with open(schema_path, encoding="utf-8") as file:
        schema = json.load(file)
    jsonschema.Draft202012Validator.check_schema(schema)
    validator = jsonschema.Draft202012Validator(schema)
    os.makedirs(workdir, exist_ok=True)

    def report(path):
        run = validate(meshtool, path, "--format", "json")
        if run.returncode == 255:
            return None  # a format error, printed as validate always prints it
        document = json.loads(run.stdout.decode("utf-8"))
        errors = list(validator.iter_errors(document))
        assert not errors, [error.message for error in errors]
        assert document["path"] == path
        assert run.returncode == (1 if document["inconsistent"] else 0)
        # The text form: each node's line, then the rule it breaks, with the same text.
        text = validate(meshtool, path).stdout.decode("latin-1").splitlines()
        expected = []
        for entry in document["inconsistent"]:
            expected.append(f"Node {entry['node']['index']} ({entry['node']['descriptor']}) is not consistent.")
            expected.append(f"  at byte {entry['node']['offset']}, field {entry['field']}: {entry['text']} [{entry['code']}]")
        assert text == (expected or ["All nodes are consistent."]), text
        return document["inconsistent"]

    for folder, _, names in sorted(os.walk(examples)):
        for name in sorted(names):
            if name.lower().endswith((".3do", ".ptf")):
                assert report(os.path.join(folder, name)) in ([], None)

    built = {"group.3do": group(), "light.3do": point_light()}
    for name, data in built.items():
        with open(os.path.join(workdir, name), "wb") as file:
            file.write(data)
    apps = report(os.path.join(workdir, "group.3do"))
    assert [(entry["node"]["index"], entry["code"], entry["field"], entry["value"], entry["bound"]) for entry in apps] == [
        (5, "MP4015", "appName", "", None),
    ], apps
    assert apps[0]["node"]["offset"] > 0 and apps[0]["text"] == "The app name is empty."
    light = report(os.path.join(workdir, "light.3do"))
    assert [(entry["code"], entry["field"], entry["value"], entry["bound"]) for entry in light] == [
        ("MP4011", "scalar", "-inf", 0)
    ], light

    # check --validate: the same nodes, rules and values as findings, in the
    # form check_report.schema.json describes; without it, none of them.
    with open(os.path.join(os.path.dirname(schema_path), "check_report.schema.json"), encoding="utf-8") as file:
        check_validator = jsonschema.Draft202012Validator(json.load(file))
    for options, expected in ((["--validate"], {"group.3do": apps, "light.3do": light}), ([], {})):
        run = subprocess.run([meshtool, "check", "--json", *options, *built], cwd=workdir, capture_output=True, check=False)
        document = json.loads(run.stdout.decode("utf-8"))
        errors = list(check_validator.iter_errors(document))
        assert not errors, [error.message for error in errors]
        found = {entry["path"]: [finding for finding in entry.get("findings", []) if finding["kind"] == "inconsistent"]
                 for entry in document["files"]}
        for name in built:
            want = [(entry["node"], entry["code"], entry["field"], entry["value"], entry["bound"])
                    for entry in expected.get(name, [])]
            got = [(finding["node"], finding["code"], finding["field"], finding["value"], finding["bound"])
                   for finding in found[name]]
            assert got == want, (options, name, got, want)
    print("validate --format json and check --validate --json follow their schemas")


if __name__ == "__main__":
    main()
