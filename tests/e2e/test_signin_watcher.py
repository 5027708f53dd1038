"""A sign-out made elsewhere resets the running shell: within 1.5 s by the watcher, at once when
the main window gains the focus; a stamp that does not grow, or shared sign-in off, does nothing.
Where the check is that nothing happens, the test lets a few watcher periods pass; everything else
is waited for as it happens."""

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

    # A second process signs out; the running shell notices by itself (nothing changes its focus).
    rc, out, err, _ = s.run_mode(["--tavro-signout"])
    assert rc == 0, (rc, out, err)
    t.wait_until(lambda: resets(proc) == 1, 30, what="the reset")
    loads = t.wait_report("w-load", 2, 30)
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


def next_reset(proc, count, since, timeout=30):
    """Waits for reset number count + 1, which cannot come before the time since; answers
    (a time before its log line was written, a time after)."""
    deadline = time.monotonic() + timeout
    before = since
    while True:
        looked = time.monotonic()
        if resets(proc) > count:
            return before, time.monotonic()
        before = looked
        if looked >= deadline:
            raise AssertionError("timed out after %ss waiting for reset %d" % (timeout, count + 1))
        time.sleep(0.02)


def focus_resets_at_once():
    # The page opens a panel window. Each round gives that window the focus and raises the stamp:
    # only the watcher can reset "main" then, and its next check comes at least 1.5 s after the
    # reset's log line. The stamp is raised again and "main" gets the focus: a reset seen before
    # that next check can only be the focus listener's. A round where the machine was too slow to
    # tell proves nothing either way and is run again.
    proc = s.start([steps("f", [["open", {"url": "https://panel.tavro.test/signin/steps.html?name=panel"}]])])
    t.wait_report("f", 1, 60)
    main = h.wait(lambda: h.main_of(proc), 30, "the main window")
    quick = 0
    for _ in range(12):
        other = h.wait(lambda: [w for w in h.viewable(proc) if w["id"] != main["id"]], 30, "the panel window")[0]
        h.activate(other["id"])
        count = resets(proc)
        raised = time.monotonic()
        write_stamp(s.stamp() + 1)
        before_watcher_reset, _ = next_reset(proc, count, raised)
        watcher_next = before_watcher_reset + 1.5
        raised = time.monotonic()
        write_stamp(s.stamp() + 1)
        subprocess.run(["xdotool", "windowactivate", str(main["id"])], capture_output=True, timeout=20)
        _, seen = next_reset(proc, count + 1, raised)
        if seen < watcher_next:
            quick += 1
        time.sleep(2)
        assert resets(proc) == count + 2, "one reset per sign-out"
        if quick == 3:
            break
    assert quick == 3, "the focus reset \"main\" before the watcher's next check in only %d rounds" % quick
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
