"""The splash window: size, place, frame, keep-above, no taskbar entry, the main window hidden behind
it, and the language handed to both windows. Linux keeps no installer language: the windows get the
empty one, and no "reg" is started even where a program of that name exists."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import setup_helpers as h  # noqa: E402
from setup_helpers import t  # noqa: E402

# The start page never reports ready, so the splash stays while we look at it.
MANUAL = "https://panel.tavro.test/setup/manual.html"


def faded_in(splash, name):
    """A screenshot once the splash page has faded in: only then is its white title pure white
    (the loading bar below it, outside the fading part, is left out)."""
    shot = h.shot(name)
    top = h.pixels(shot, splash["x"], splash["y"], 640, 330)
    return shot if any(top[i:i + 3] == b"\xff\xff\xff" for i in range(0, len(top), 3)) else None


def one_language(value, lang):
    path = h.reg_stand_in(value)
    before = len(t.reports("manual-load"))
    calls_before = len(h.reg_calls())
    proc = h.start([MANUAL], env={"PATH": path})
    loads = t.wait_report("manual-load", before + 1)
    got = loads[-1]
    assert got["bootLang"] == lang, (value, got)
    assert got["panelUrl"] == MANUAL, got
    assert got["splashLang"] is None, got  # the splash's global is the splash's alone

    assert h.reg_calls()[calls_before:] == [], h.reg_calls()

    splash = h.wait(lambda: h.splash_of(proc), what="the splash window")
    assert (splash["x"], splash["y"]) == ((1920 - 640) // 2, (1080 - 400) // 2), splash
    assert "_NET_WM_STATE_ABOVE" in splash["states"], splash
    assert "_NET_WM_STATE_SKIP_TASKBAR" in splash["states"], splash
    assert splash["motif"] and splash["motif"][0] & 2 and splash["motif"][2] == 0, splash  # no decorations
    assert splash["frame"] in (None, [0, 0, 0, 0]), splash
    assert splash["name"] == "Pixel Atelier", splash
    # Not resizable: GTK pins the minimum and maximum size to the window's size.
    hints = h._run(["xprop", "-id", str(splash["id"]), "WM_NORMAL_HINTS"])
    assert "minimum size: 640 by 400" in hints and "maximum size: 640 by 400" in hints, hints

    # The main window stays hidden behind the splash (its page does not report ready).
    assert h.main_of(proc) is None, h.windows(proc)
    assert [w["id"] for w in h.viewable(proc)] == [splash["id"]], h.windows(proc)

    shot = h.wait(lambda: faded_in(splash, "splash-%s" % (lang or "empty")), 30, "the splash page's fade-in")
    region = h.pixels(shot, splash["x"], splash["y"], 640, 400)
    outside = h.pixels(shot, splash["x"] - 40, splash["y"], 20, 400)
    assert set(outside) == {0}, "the screen around the splash is not black"
    assert set(region) != {0}, "the splash page drew nothing"
    t.stop_program(proc)


def main():
    # A "reg" on the path that would answer Persian is never asked.
    one_language("1065", "")
    print("ok")


if __name__ == "__main__":
    main()
