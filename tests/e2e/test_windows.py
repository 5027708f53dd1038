"""The window commands from real pages: refusals, a panel window with its init script, its size
limits and its own window operations."""
import os
import sys

sys.path.insert(0, os.path.join(os.environ["TAVRO_REPO"], "tests", "harness"))
import tavro_test as t  # noqa: E402

OPENER = t.BASE + "/windows/opener.html"

proc = t.start_program([OPENER])
opener = t.wait_report("opener", timeout=60)[0]
expect = {
    "badAddress": {"err": "tavro_open_window: bad address"},
    "foreign": {"err": "tavro_open_window: foreign host refused"},
    "http": {"err": "tavro_open_window: foreign host refused"},
    "urlNumber": {"err": "invalid args `url` for command `tavro_open_window`: "
                         "invalid type: integer `5`, expected a string"},
    "unknownOp": {"err": "tavro_window_ctl: unknown op"},
    "appWindowForeign": {"err": "foreign host refused"},
    "appWindowBad": {"err": "bad address"},
    "open": {"ok": None},
    "again": {"ok": None},
}
for key, want in expect.items():
    assert opener.get(key) == want, "%s: %r, expected %r" % (key, opener.get(key), want)

# One panel window, opened once: the second call only brought it to the front.
panel = t.wait_report("panel", timeout=30)
assert len(panel) == 1, panel
panel = panel[0]
assert panel["href"] == t.BASE + "/windows/panel.html?from=opener", panel
assert panel["panelUrl"] == t.START_URL, panel
assert (panel["w"], panel["h"]) == (480, 800), panel

ctl = t.wait_report("panel-ctl", timeout=30)[0]
assert ctl["sized"] == {"ok": None}, ctl
assert ctl["small"] == {"w": 320, "h": 240}, ctl
assert ctl["front"] == {"ok": None}, ctl
assert ctl["unknown"] == {"err": "tavro_window_ctl: unknown op"}, ctl

# The panel window closed itself; the program goes on with its main window.
assert proc.poll() is None, t.read_log(proc)
t.stop_program(proc)
print("ok")
