"""What the Wine tests share: a check that counts and says what it found,
the closing line CTest's log shows, and a host path as Wine names it."""

import os
import sys

_failures = []
_checked = 0


def check(condition, what):
    global _checked
    _checked += 1
    if condition:
        print(f"PASS {what}")
    else:
        _failures.append(what)
        print(f"FAIL {what}", file=sys.stderr)
    sys.stdout.flush()


def summary():
    """Prints 'N passed, N failed' and returns the exit status."""
    print(f"{_checked - len(_failures)} passed, {len(_failures)} failed")
    return 1 if _failures else 0


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")
