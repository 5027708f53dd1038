"""The terminal panel's build: a page lists this machine's shells, starts one, types a command and
sees its output through "pty-data"; a shell that exits and one that is killed each end with one
"pty-exit"; a second window receives every event too."""
# panel: terminal
import os
import sys

sys.path.insert(0, os.path.join(os.environ["TAVRO_REPO"], "tests", "harness"))
import tavro_test as t  # noqa: E402

assert os.path.basename(t.PROGRAM) == "tavro-terminal", t.PROGRAM
proc = t.start_program([t.BASE + "/terminal/session.html"], env={"TAVRO_SHARED_SIGNIN": "0"})
r = t.wait_report("terminal-main", timeout=150)[0]

assert r["open"] == {"ok": None}, r
assert r["watching"] is True, r
# This machine's shells in table order; "sh" is always listed.
pwsh = [p for p in ("/opt/microsoft/powershell/7/pwsh", "/usr/bin/pwsh") if os.path.exists(p)][:1]
rows = [("pwsh", "shell-ps7", p) for p in pwsh] + [
    (i, n, p) for i, n, p in (("bash", "shell-bash", "/bin/bash"), ("zsh", "shell-zsh", "/bin/zsh"),
                              ("fish", "shell-fish", "/usr/bin/fish")) if os.path.exists(p)]
rows.append(("sh", "shell-sh", "/bin/sh"))
assert r["shells"] == {"ok": {"shells": [{"id": i, "name": n, "path": p} for i, n, p in rows]}}, r
assert r["spawn"] == {"ok": {"id": 1, "shell": "/bin/sh"}}, r
assert r["write"] == {"ok": None}, r
assert r["output"] is True, r
assert r["exitWrite"] == {"ok": None}, r
assert r["exited"] is True, r
assert r["spawn2"] == {"ok": {"id": 2, "shell": "/bin/sh"}}, r
assert r["kill"] == {"ok": None}, r
assert r["killed"] is True, r
assert r["writeAfterKill"] == {"err": "no such terminal"}, r
assert r["killFirst"] == {"ok": None}, r
assert r["exits"] == {"1": 1, "2": 1}, r

w = t.wait_report("terminal-watcher", timeout=60)[0]
assert w == {"got": True, "exits": {"1": 1, "2": 1}, "hasOutput": True}, w
t.stop_program(proc)
print("ok")
