#!/usr/bin/env python3
"""The Ansible module qvr1 against a qvr1ctl that misbehaves: JSON of a shape
qvr1ctl never prints fails the host with a message naming the field (never
a traceback), and a qvr1ctl that does not end is stopped at the module's
timeout, by SIGTERM or, when it takes no notice, for good.

Usage: ctl_ansible_json.py MODULE_DIR
"""
import json
import os
import subprocess
import sys
import tempfile
import time

MODULES = sys.argv[1]
failures = []


def run_module(folder, script, timeout=None):
    """The module on localhost with `script` as its qvr1ctl: (result, seconds)."""
    fake = os.path.join(folder, 'qvr1ctl-%d' % len(os.listdir(folder)))
    with open(fake, 'w') as f:
        f.write('#!/bin/sh\n' + script + '\n')
    os.chmod(fake, 0o755)
    args = 'port=COM1 src=%s qvr1ctl=%s' % (os.path.join(folder, 'site.qvx'), fake)
    if timeout is not None:
        args += ' timeout=%d' % timeout
    started = time.monotonic()
    done = subprocess.run(['ansible', 'localhost', '-c', 'local', '-M', MODULES, '-m', 'qvr1', '-a', args, '-o'],
                          capture_output=True, text=True, timeout=300)
    took = time.monotonic() - started
    if 'Traceback' in done.stdout + done.stderr or 'MODULE FAILURE' in done.stdout:
        failures.append('%r: a traceback:\n%s%s' % (script, done.stdout, done.stderr))
        return None, took
    line = next((l for l in done.stdout.splitlines() if l.startswith('localhost |')), '')
    try:
        result = json.loads(line.split('=>', 1)[1])
        # The one-line form says "FAILED!" before the result instead of in it.
        result['failed'] = line.startswith('localhost | FAILED!')
        return result, took
    except (IndexError, ValueError):
        failures.append('%r: no result in\n%s%s' % (script, done.stdout, done.stderr))
        return None, took


def expect_failure(result, words, script):
    if result is None:
        return
    if not result.get('failed') or words not in result.get('msg', ''):
        failures.append('%r: wanted a failure saying %r, got %r' % (script, words, result))


shapes = [
    ('{"differences":5}', '"differences" is a number, not a list'),
    ('[{"k":1}]', 'it is a list, not an object'),
    ('{"not_read":[1,2]}', '"not_read" item 1 is a number, not a text'),
    ('{"differences":[{"key":"zone1.level","file":3,"mixer":"-20 dB"}]}',
     '"file" of "differences" item 1 is a number, not a text'),
    ('{"differences":["zone1.level"]}', '"differences" item 1 is a text, not an object'),
    ('{"changed":"yes"}', '"changed" is a text, not true or false'),
    ('{"message":["a","b"]}', '"message" is a list, not a text'),
    ('{"outcome":7}', '"outcome" is a number, not an object'),
]

with tempfile.TemporaryDirectory() as folder:
    open(os.path.join(folder, 'site.qvx'), 'w').close()
    for shape, words in shapes:
        script = "echo '%s'" % shape
        result, _ = run_module(folder, script)
        expect_failure(result, words, script)

    # What qvr1ctl prints when all is well still passes.
    script = """echo '{"changed":false,"differences":[],"not_read":[],"outcome":{"sent":0}}'"""
    result, _ = run_module(folder, script)
    if result is not None and (result.get('failed') or result.get('changed')):
        failures.append('a good answer: %r' % result)

    # A qvr1ctl that hangs: stopped by SIGTERM at the timeout; one that takes
    # no notice of SIGTERM is killed a few seconds later.
    for script, longest in (('echo working >&2; exec sleep 600', 2 + 8),
                            ("trap '' TERM; exec sleep 600", 2 + 10 + 8)):
        result, took = run_module(folder, script, timeout=2)
        expect_failure(result, 'qvr1ctl did not end within 2 s and was stopped', script)
        if took > longest:
            failures.append('%r: the host took %.0f s' % (script, took))
    result, _ = run_module(folder, 'echo {}', timeout=0)
    expect_failure(result, 'timeout is a number of seconds above 0, not 0', 'timeout=0')

for failure in failures:
    print('FAIL:', failure)
print('%d cases, %d failed' % (len(shapes) + 4, len(failures)))
sys.exit(1 if failures else 0)
