#!/usr/bin/env python3
"""Runs every subcommand of qvr1ctl that takes --json, as a script would,
against qvr1sim on pseudo-terminals of its own, and checks each output
against docs/qvr1ctl.schema.json: one object, nothing else on stdout, its
"exit" the process's exit status.

Usage: ctl_json.py QVR1CTL QVR1SIM SCHEMA DATA_DIR
"""
import json
import os
import re
import subprocess
import sys
import tempfile

import jsonschema

CTL, SIM, SCHEMA, DATA = sys.argv[1:5]
failures = []
checked = 0


class Simulator:
    """qvr1sim on a pseudo-terminal; its device is the first line it prints."""

    def __init__(self, *options):
        self.process = subprocess.Popen([SIM, *options], stdout=subprocess.PIPE, stdin=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL, text=True)
        self.device = self.process.stdout.readline().strip()

    def stop(self):
        self.process.terminate()
        self.process.wait(timeout=30)


def run(name, arguments, expected_exit, check=None, json_first=False):
    """Runs qvr1ctl with --json (after the arguments, or with `json_first`
    before the subcommand) and checks what it printed."""
    global checked
    checked += 1
    command = [CTL, "--json", *arguments] if json_first else [CTL, *arguments, "--json"]
    done = subprocess.run(command, capture_output=True, text=True, timeout=300, stdin=subprocess.DEVNULL)
    try:
        lines = done.stdout.splitlines()
        assert len(lines) == 1, f"{len(lines)} lines on stdout: {done.stdout!r}"
        result = json.loads(lines[0])
        validator.validate(result)
        assert result["exit"] == done.returncode, f"exit {result['exit']}, status {done.returncode}"
        assert done.returncode == expected_exit, f"status {done.returncode}, not {expected_exit}: {done.stderr}"
        assert result["command"] == arguments[0]
        if check:
            check(result)
    except (AssertionError, ValueError, jsonschema.ValidationError) as error:
        failures.append(f"{name}: {error}")
        print(f"FAIL {name}: {error}", file=sys.stderr)
    else:
        print(f"PASS {name}")


def help_members(text):
    """The members the help's --json paragraph names: the words at the start
    of its table's lines, and the quoted words in it, as two sets."""
    paragraph = text[text.index("--json prints one JSON object"):]
    paragraph = paragraph[:paragraph.index("The schema is")]
    top = set(re.findall(r"^  ([a-z_]+) ", paragraph, re.MULTILINE))
    quoted = set(re.findall(r'"([a-z_0-9.]+)"', paragraph))
    return top, quoted


def schema_members(node, top=True):
    """The names of the properties the schema gives the object and, apart,
    every name below it."""
    names = set()
    if isinstance(node, dict):
        for key, value in node.items():
            if key == "properties" and isinstance(value, dict):
                names |= set(value)
            names |= schema_members(value, False)
    elif isinstance(node, list):
        for item in node:
            names |= schema_members(item, False)
    return names


def sample(name):
    return os.path.join(DATA, name)


def expect(condition, what):
    if not condition:
        raise AssertionError(what)


with open(SCHEMA, encoding="utf-8") as file:
    schema = json.load(file)
validator = jsonschema.Draft202012Validator(schema, format_checker=jsonschema.FormatChecker())
validator.check_schema(schema)

# The help's words for the output are the schema's: every member the help
# names is one the schema gives, and every one the schema gives is named.
checked += 1
help_text = subprocess.run([CTL, "--help"], capture_output=True, text=True, timeout=60).stdout
help_top, help_quoted = help_members(help_text)
schema_top = set(schema["properties"])
schema_all = schema_members(schema)
try:
    expect(help_top == schema_top, f"help {sorted(help_top - schema_top)}, schema {sorted(schema_top - help_top)}")
    inner = schema_all - schema_top
    named = {w for w in help_quoted if "." not in w}
    expect(named - schema_all == set(), f"the help names {sorted(named - schema_all)}, the schema does not")
    expect(inner - named == set(), f"the schema gives {sorted(inner - named)}, the help does not name them")
except AssertionError as error:
    failures.append(f"help and schema: {error}")
    print(f"FAIL help and schema: {error}", file=sys.stderr)
else:
    print("PASS help and schema")

with tempfile.TemporaryDirectory() as folder:
    sim = Simulator()
    refusing = Simulator("--refuse", "Z1.MU,L")
    try:
        expect(sim.device.startswith("/dev/pts/"), f"qvr1sim printed {sim.device!r}")
        port = ["--port", sim.device]
        zone1 = ["--only", "zone", "1"]
        out = os.path.join(folder, "read.qvx")

        run("show", ["show", sample("sample.qvx")], 0,
            lambda r: expect(r["settings"]["zone1.level"] == {"value": "-20 dB", "index": 20}
                             and r["settings"]["zone1.name"]["index"] is None, r["settings"].get("zone1.level")))
        run("show a missing file", ["show", os.path.join(folder, "missing.qvx")], 5,
            lambda r: expect(r["message"].startswith("Cannot read " + folder), r["message"]))
        run("show without a file", ["show"], 2,
            lambda r: expect("show needs a configuration file" in r["message"], r["message"]))
        run("diff of equal files", ["diff", sample("sample.qvx"), sample("sample.qvx")], 0,
            lambda r: expect(r["differences"] == [] and "hold the same settings" in r["message"], r))
        # diff names its sides after its two files: a and b.
        run("diff", ["diff", sample("sample.qvx"), sample("odd.qvx")], 1,
            lambda r: expect({"key": "zone1.level", "a": "-20 dB", "b": "80 (not in the list)"}
                             in r["differences"], r["differences"]))
        run("--json before the subcommand", ["diff", sample("sample.qvx"), sample("odd.qvx")], 1,
            lambda r: expect(r["command"] == "diff" and len(r["differences"]) == 6, r), json_first=True)
        # The simulator starts with the defaults, so zone 1 of the sample differs.
        run("verify, differing", ["verify", sample("sample.qvx"), *port, *zone1], 1,
            lambda r: expect(any(d["key"] == "zone1.level" for d in r["differences"]) and r["not_read"] == [],
                             r))
        run("sync", ["sync", sample("sample.qvx"), *port, *zone1], 0,
            lambda r: expect(r["changed"] and r["outcome"]["commands"] > 0
                             and r["outcome"]["answered"] == r["outcome"]["commands"], r))
        run("sync again", ["sync", sample("sample.qvx"), *port, *zone1], 0,
            lambda r: expect(r["changed"] is False and r["differences"] == [], r))
        run("verify, holding", ["verify", sample("sample.qvx"), *port, *zone1], 0,
            lambda r: expect(r["differences"] == [] and r["outcome"]["refused"] == 0, r))
        run("send", ["send", sample("sample.qvx"), *port, "--only", "input", "1"], 0,
            lambda r: expect(r["changed"] and r["outcome"]["commands"] == r["outcome"]["answered"], r))
        run("read", ["read", *port, "-o", out, *zone1], 0,
            lambda r: expect(r["settings"]["zone1.level"]["value"] == "-20 dB" and os.path.exists(out), r))
        run("version", ["version", *port], 0, lambda r: expect(r["version"] == "1.05", r))
        run("ports", ["ports"], 0, lambda r: expect(isinstance(r["ports"], list), r))
        run("a port that does not open", ["version", "--port", os.path.join(folder, "no-such-tty")], 4,
            lambda r: expect("Cannot connect on" in r["message"], r["message"]))
        run("a port that is none", ["sync", sample("sample.qvx"), "--port", "COM9"], 2,
            lambda r: expect("--port takes COM1 to COM4" in r["message"], r["message"]))
        # A query the mixer refuses is a setting not read, named by its key.
        run("verify, not read", ["verify", sample("sample.qvx"), "--port", refusing.device, *zone1], 1,
            lambda r: expect(r["not_read"] == ["zone1.level"], r["not_read"]))
        run("send, refused", ["send", sample("sample.qvx"), "--port", refusing.device, *zone1], 1,
            lambda r: expect(r["outcome"]["refused"] >= 1 and r["changed"], r))
    finally:
        sim.stop()
        refusing.stop()

print(f"{checked - len(failures)} passed, {len(failures)} failed")
sys.exit(1 if failures else 0)
