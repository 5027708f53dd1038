"""The ready and gate commands answer only the application's own page in "main": a panel window,
a page on another host, a foreign page and the panel host on another port are refused with their
texts and change nothing; the gate shows the window before the splash closer does."""

import os
import sys
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import setup_helpers as h  # noqa: E402
from setup_helpers import t  # noqa: E402

READY_NO = {"ok": False, "error": "ready: not the application's own page"}
GATE_NO = {"ok": False, "error": "gate: not the application's own page"}


def q(url):
    return urllib.parse.quote(url, safe="")


def main():
    # main: manual page -> (3 s) a page on another host of the maker's domain -> a foreign host
    # -> the panel host on port 8443 -> the panel host itself, which alone may report ready. The
    # manual page shows its window through the gate at 0.5 s and opens a panel window.
    own = "https://panel.tavro.test/setup/commands.html?role=own"
    port = "https://panel.tavro.test:8443/setup/commands.html?role=port&nextAfter=1500&next=" + q(own)
    acl = "https://foreign.example.test/setup/commands.html?role=acl&nextAfter=1500&next=" + q(port)
    other = "https://sub.tavro.test/setup/commands.html?role=other&nextAfter=1500&next=" + q(acl)
    panel = "https://panel.tavro.test/setup/commands.html?role=panel"
    start = ("https://panel.tavro.test/setup/manual.html?gate=500&open=%s&next=%s&nextAfter=3000"
             % (q(panel), q(other)))
    proc = h.start([start])
    started = h.now()

    gate = t.wait_report("manual-gate")[0]
    assert gate == {"ok": True, "value": None}, gate
    h.wait(lambda: h.main_of(proc), 5, "the main window shown by the gate")
    assert h.now() - started < 1.5 + 1, "shown by the gate, before the splash closer"
    assert h.splash_of(proc), "the splash is still there"

    assert t.wait_report("manual-open")[0] == {"ok": True, "value": None}
    by_role = {}
    lines = t.wait_report("commands", 5, timeout=30)
    for line in lines:
        by_role[line["role"]] = line
    assert set(by_role) == {"panel", "other", "acl", "port", "own"}, lines
    for role in ("panel", "other"):
        got = by_role[role]
        assert (got["ready"], got["gate_open"], got["gate_show"]) == (READY_NO, GATE_NO, GATE_NO), got
    # Another port of the panel host is another origin: no grant, like a foreign host.
    for role in ("acl", "port"):
        got = by_role[role]
        for cmd in ("tavro_app_ready", "tavro_gate_open", "tavro_gate_show"):
            key = cmd.replace("tavro_app_ready", "ready").replace("tavro_", "")
            assert got[key] == {"ok": False, "error": "Command %s not allowed by ACL" % cmd}, got
    got = by_role["own"]
    assert got["ready"] == got["gate_open"] == got["gate_show"] == {"ok": True, "value": None}, got

    # Only the report from the panel's own page (at about 7.5 s) counted: the refused ones (the
    # other host's at about 3 s, the other port's at about 6 s) left the flag alone.
    log = t.wait_log(proc, "splash: closed after ", 20)
    ms, reason = h.splash_log_ms(log)
    assert reason == "page ready" and ms >= 7000, log
    print("ok")


if __name__ == "__main__":
    main()
