"""The terminal panel's build: a page lists this machine's shells, starts one, types a command and
sees its output through "pty-data"; a shell that exits and one that is killed each end with one
"pty-exit"; a second window receives every event too. Then a write to a shell that reads nothing
holds up no other command, an interrupt reaches a shell while a paste waits, and a page that takes
1-5 ms over each event while `yes` writes for 20 s keeps the shell's and the web process's memory
bounded (their PSS, read here)."""
# panel: terminal
import os
import sys
import time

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

proc = t.start_program([t.BASE + "/terminal/flow.html"], env={"TAVRO_SHARED_SIGNIN": "0"})
f = t.wait_report("terminal-flow", timeout=150)[0]
assert f["deafReady"] is True and f["shells"] is True, f
assert f["bigBeforeKill"] is None, f  # still waiting for the shell while pty_shells answered
assert f["shellsMs"] < 5000, f        # generous: it does not wait for the write at all
assert f["killDeaf"] == {"ok": None} and f["bigAnswered"] is True, f
assert f["big"] == {"err": "no such terminal"}, f
assert f["intrReady"] is True and f["ctrlC"] == {"ok": None}, f
assert f["pasteAnswered"] is True and f["paste"] == {"err": "Operation canceled (os error 125)"}, f
assert f["after"] == {"ok": None} and f["afterSeen"] is True, f
assert f["pasteRan"] is False, f


y = t.wait_report("flow-yes", timeout=60)[0]
assert "ok" in y["spawn"], y
assert t.web_processes(proc.pid), "no web process"
samples = []
for _ in range(20):
    time.sleep(1)  # sampling period of the memory, not a wait for a condition
    samples.append((t.pss_kib(proc.pid), sum(t.pss_kib(w) for w in t.web_processes(proc.pid))))
t.http("POST", "/__report/flow-stop", "{}")
d = t.wait_report("flow-done", timeout=60)[0]
print("PSS kB (shell, web) over 20 s:", samples, "page:", d, flush=True)
assert d["kill"] == {"ok": None}, d
assert d["events"] > 100 and d["bytes"] > 0, d
assert d["ticks"] > 20, d  # the page's own timer kept running
shell_first, web_first = samples[0]
shell_peak = max(s for s, _ in samples)
web_peak = max(w for _, w in samples)
# Generous bounds: without flow control the web process grew by gigabytes in this time.
assert shell_peak - shell_first < 64 * 1024, samples
assert web_peak - web_first < 256 * 1024, samples
t.stop_program(proc)
print("ok")
