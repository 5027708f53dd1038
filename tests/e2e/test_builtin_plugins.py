"""The framework's image, menu and tray commands from real pages: granted to the panel's main
window, refused to a "tavro-game" window; and the page API's drag region, whose double click
toggles maximisation while a drag does not move the window."""
import subprocess
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import setup_helpers as h  # noqa: E402
from setup_helpers import t  # noqa: E402

MAIN = t.BASE + "/builtins/main.html"


def maximized(w):
    return "_NET_WM_STATE_MAXIMIZED_VERT" in w["states"] and "_NET_WM_STATE_MAXIMIZED_HORZ" in w["states"]


def xdotool(*args):
    subprocess.run(["xdotool"] + [str(a) for a in args], check=True, timeout=20)


proc = h.start([MAIN])

main = t.wait_report("main", timeout=60)[0]
assert isinstance(main["image"].get("ok"), int), main
assert isinstance(main["menu"].get("ok"), dict) and main["menu"]["ok"]["kind"] == "Menu", main
assert main["tray"]["ok"]["id"] == "e2e-tray", main
assert main["dragging"] == {"err": "Command plugin:window|start_dragging not allowed by ACL"}, main

game = t.wait_report("game", timeout=60)[0]
for cmd in ("image", "menu", "tray"):
    assert game[cmd] == {"err": "Command plugin:%s|new not allowed by ACL" % cmd}, game

# The main window shows maximized once its page is ready (the game window beside it is not).
def window(wid):
    return next((w for w in h.viewable(proc) if w["id"] == wid), None)


win = h.wait(lambda: next((w for w in h.viewable(proc) if maximized(w)), None), 60, "main maximized")
h.activate(win["id"])

# A double click on the drag region: its second press toggles maximisation.
xdotool("mousemove", win["x"] + 200, win["y"] + 100)
xdotool("click", "--repeat", 2, "--delay", 120, 1)
presses = t.wait_report("press", 2)
assert [p["detail"] for p in presses[:2]] == [1, 2], presses
restored = h.wait(lambda: next((w for w in [window(win["id"])] if w and not maximized(w)), None), 30,
                  "main restored")

# A drag from the region: the press asks to start dragging, which is refused; the window stays.
before = (restored["x"], restored["y"])
xdotool("mousemove", restored["x"] + 200, restored["y"] + 100)
xdotool("mousedown", 1)
for step in range(1, 6):
    xdotool("mousemove", restored["x"] + 200 + 30 * step, restored["y"] + 100 + 20 * step)
xdotool("mouseup", 1)
t.wait_report("release", 3)
now = window(win["id"])
assert now and (now["x"], now["y"]) == before and not maximized(now), (before, now)

assert proc.poll() is None, t.read_log(proc)
t.stop_program(proc)
print("ok")
