"""A sign-out made elsewhere resets the running shell: within 1.5 s by the watcher, at once when
the main window gains the focus; a stamp that does not grow, or shared sign-in off, does nothing."""

import json
import os
import subprocess
import sys
import time
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import setup_helpers as h  # noqa: E402
import signin_helpers as s  # noqa: E402
from signin_helpers import t  # noqa: E402

RESET = "[tavro-signin] signed out elsewhere: clearing this app's cookies and showing the sign-in wall\n"


def steps(name, steps_list, **extra):
    query = {"name": name, "steps": json.dumps(steps_list), "ready": "1"}
    query.update(extra)
    return "https://panel.tavro.test/signin/steps.html?" + urllib.parse.urlencode(query)


def resets(proc):
    return t.read_log(proc).count(RESET)


def write_stamp(value):
    os.makedirs(s.folder(), mode=0o700, exist_ok=True)
    with open(os.path.join(s.folder(), "signed-out-at"), "w") as f:
        f.write("%d\n" % value)


def watcher_resets_once():
    page = steps("w", [["cookie", {}]])
    proc = s.start([page])
    t.wait_report("w", 1, 30)
    assert t.wait_report("w-load", 1)[0]["cookie"] == ""
    time.sleep(2)
    assert resets(proc) == 0, "a stamp already there at start does not reset"

    # A second process signs out; the running shell notices within the watcher's period.
    rc, out, err, _ = s.run_mode(["--tavro-signout"])
    assert rc == 0, (rc, out, err)
    signed_out = time.monotonic()
    t.wait_until(lambda: resets(proc) == 1, 5, what="the reset")
    took = time.monotonic() - signed_out
    assert took < 1.5 + 0.8, took
    loads = t.wait_report("w-load", 2, 10)
    assert loads[1]["href"] == page and loads[1]["cookie"] == "", loads
    time.sleep(3.5)
    assert resets(proc) == 1, t.read_log(proc)

    # The same stamp again, or a lower one: nothing happens.
    stamp = s.stamp()
    write_stamp(stamp)
    time.sleep(2)
    write_stamp(stamp - 1000)
    time.sleep(2)
    assert resets(proc) == 1 and len(t.reports("w-load")) == 2
    write_stamp(stamp)
    return proc


def focus_resets_at_once():
    # The page opens a panel window; each round gives it the focus, raises the stamp and gives
    # the focus back to "main", which resets at once rather than at the watcher's next check.
    proc = s.start([steps("f", [["open", {"url": "https://panel.tavro.test/signin/steps.html?name=panel"}]])])
    t.wait_report("f", 1, 30)
    main = h.wait(lambda: h.main_of(proc), 10, "the main window")
    fast = 0
    for _ in range(4):
        other = h.wait(lambda: [w for w in h.viewable(proc) if w["id"] != main["id"]], 10, "the panel window")[0]
        subprocess.run(["xdotool", "windowactivate", "--sync", str(other["id"])], timeout=10)
        h.wait(lambda: h.active_window() == other["id"], 5, "the panel window's focus")
        time.sleep(0.3)
        count = resets(proc)
        write_stamp(s.stamp() + 1)
        subprocess.run(["xdotool", "windowactivate", "--sync", str(main["id"])], timeout=10)
        focused = time.monotonic()
        t.wait_until(lambda: resets(proc) > count, 5, what="the reset")
        if time.monotonic() - focused < 0.6:
            fast += 1
        time.sleep(2)
        assert resets(proc) == count + 1, "one reset per sign-out"
    # The watcher alone would be this quick about two times in five.
    assert fast == 4, fast
    t.stop_program(proc)


def off_never_resets():
    proc = s.start([steps("off", [])], env={"TAVRO_SHARED_SIGNIN": "0"})
    t.wait_report("off", 1, 30)
    write_stamp(s.stamp() + 10)
    time.sleep(3.5)
    assert resets(proc) == 0, t.read_log(proc)
    t.stop_program(proc)


def main():
    t.reset()
    proc = watcher_resets_once()
    t.stop_program(proc)
    focus_resets_at_once()
    off_never_resets()
    print("ok")


if __name__ == "__main__":
    main()
