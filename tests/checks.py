# SPDX-License-Identifier: MIT
"""The check counter of the script-driven tests (e2e and packaging): each
check prints one line, and a failing one does not stop the script."""


class Checks:
    """Counts checks passed and failed."""

    def __init__(self):
        self.passed = self.failed = 0

    def check(self, cond, what):
        if cond:
            self.passed += 1
            print("  ok    %s" % what, flush=True)
        else:
            self.failed += 1
            print("  FAIL  %s" % what, flush=True)
        return bool(cond)

    def check_eq(self, actual, expected, what):
        ok = actual == expected
        return self.check(ok, what if ok else "%s: got %r, expected %r" % (what, actual, expected))
