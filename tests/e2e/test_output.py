# SPDX-License-Identifier: MIT
"""The options that print and end, as a shell runs them: output that cannot
be written (a full disk, a closed descriptor) is an error, with one line on
standard error and status 1, and a negative year or two options that each
act are refused with status 2."""

import os
import subprocess
import sys

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402


def output_errors(t):
    env = t._env()
    env.pop("DISPLAY", None)
    for args in (["--holidays", "2027"], ["--help"], ["--version"]):
        for where in ("/dev/full", "closed"):
            if where == "closed":
                res = subprocess.run([t.program] + args, env=env, cwd=t.dir, capture_output=False,
                                     stdout=None, stderr=subprocess.PIPE, timeout=20,
                                     preexec_fn=lambda: os.close(1))
            else:
                with open(where, "w") as full:
                    res = subprocess.run([t.program] + args, env=env, cwd=t.dir, stdout=full,
                                         stderr=subprocess.PIPE, timeout=20)
            err = res.stderr.decode("utf-8", "replace")
            what = "%s to %s" % (" ".join(args), where)
            t.check_eq(res.returncode, 1, "%s: status 1" % what)
            t.check(err.startswith("ondrel: cannot write the output: ") and err.count("\n") == 1,
                    "%s: one line on standard error (%r)" % (what, err))
    for args, says in ((["--holidays", "-5"], "outside the years 1 to 9999"),
                       (["--holidays", "2026", "--version"], "cannot be used together")):
        code, out, err = t.run_program(*args, env={"DISPLAY": None})
        t.check_eq(code, 2, "%s: status 2" % " ".join(args))
        t.check(out == "" and says in err and err.count("\n") == 1,
                "%s: says %r in one line (%r)" % (" ".join(args), says, err))


if __name__ == "__main__":
    harness.main([output_errors])
