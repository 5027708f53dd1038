"""A page of the panel host on another port is another origin: the framework refuses every command
it calls with the not-allowed text, while the same page on the default port is let through."""

import json
import os
import sys
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import setup_helpers as h  # noqa: E402
from setup_helpers import t  # noqa: E402

# The commands the review saw answered on port 8443 (version, sign-in state, a new window, speech,
# the ready report, a sign-out), then one of every other group and every built-in plugin.
REFUSED = [
    "plugin:app|version", "tavro_signin_state", "tavro_open_window", "tts_speak", "tavro_app_ready",
    "tavro_signin_forget", "tavro_signin_forget_here", "tavro_signin_mint", "tavro_gate_open",
    "tavro_gate_show", "tavro_window_ctl", "tavro_open_app_window", "tts_available", "tts_stop",
    "fm_list", "pty_shells", "sysmon_snapshot", "status", "tavro_rd_info", "tavro_dorvel_installed",
    "tavro_update_begin", "tulk_devtools", "plugin:app|name", "plugin:event|listen", "plugin:event|emit",
    "plugin:window|title", "plugin:window|is_maximized", "plugin:webview|get_all_webviews",
    "plugin:path|join", "plugin:image|new", "plugin:menu|new", "plugin:tray|get_by_id",
    "plugin:resources|close",
]
# Calls without a lasting effect, for the page on the default port.
PASSED = ["plugin:app|version", "tavro_signin_state", "tts_available", "plugin:app|name",
          "plugin:window|title", "plugin:window|is_maximized", "plugin:path|join", "sysmon_snapshot"]


def page(host, report, cmds, next_url=""):
    query = urllib.parse.urlencode({"report": report, "cmds": json.dumps(cmds), "next": next_url})
    return "https://%s/fw/bridge_port.html?%s" % (host, query)


def not_allowed(cmd):
    return {"ok": False, "error": "Command %s not allowed by ACL" % cmd}


def main():
    other_port = page("panel.tavro.test:8443", "port-8443", REFUSED)
    start = page("panel.tavro.test", "port-443", PASSED, other_port)
    h.start([start])

    default = t.wait_report("port-443", timeout=60)[0]
    assert default["origin"] == "https://panel.tavro.test", default
    for cmd in PASSED:
        assert default["answers"][cmd] != not_allowed(cmd), (cmd, default["answers"][cmd])

    got = t.wait_report("port-8443", timeout=60)[0]
    assert got["origin"] == "https://panel.tavro.test:8443", got
    wrong = {cmd: a for cmd, a in got["answers"].items() if a != not_allowed(cmd)}
    assert not wrong, wrong
    assert sorted(got["answers"]) == sorted(REFUSED), got
    print("ok")


if __name__ == "__main__":
    main()
