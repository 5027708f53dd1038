"""The hand-off from splash to main: the hidden, maximized main window on the start address is shown
and focused once its page reports ready (at least 1.5 s), at a manual page's own report, or at the
30 s limit."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import setup_helpers as h  # noqa: E402
from setup_helpers import t  # noqa: E402


def check_shown(proc):
    main = h.wait(lambda: h.main_of(proc), 5, "the main window")
    assert "_NET_WM_STATE_MAXIMIZED_VERT" in main["states"] and "_NET_WM_STATE_MAXIMIZED_HORZ" in main["states"], main
    assert main["name"] == "Pixel Atelier", main
    h.wait(lambda: h.active_window() == main["id"], 5, "the main window's focus")
    h.wait(lambda: h.splash_of(proc) is None, 5, "the splash to close")
    assert [w["id"] for w in h.viewable(proc)] == [main["id"]], h.windows(proc)
    return main


def default_start():
    proc = h.start()
    load = t.wait_report("app-load")[0]
    assert load == {"location": t.START_URL, "readyState": "loading", "api": True}, load
    h.wait(lambda: h.splash_of(proc), 5, "the splash window")
    assert h.main_of(proc) is None, "the main window shows before its page is ready"
    log = t.wait_log(proc, "splash: closed after ", 10)
    ms, reason = h.splash_log_ms(log)
    assert reason == "page ready" and 1500 <= ms < 2000, log
    assert "[tavro-signin] start: off" in log, log
    check_shown(proc)
    h.shot("main-shown")
    t.stop_program(proc)


def manual_report():
    # The page holds its report back until 4 s after it loaded.
    proc = h.start(["https://panel.tavro.test/setup/manual.html?after=4000"])
    t.wait_report("manual-load", 2)  # the time-out case's page is the first
    h.wait(lambda: h.splash_of(proc), 5, "the splash window")
    h.time.sleep(3)
    assert h.main_of(proc) is None and h.splash_of(proc), h.windows(proc)
    log = t.wait_log(proc, "splash: closed after ", 10)
    ms, reason = h.splash_log_ms(log)
    assert reason == "page ready" and 4000 <= ms < 5500, log
    assert t.wait_report("manual-ready")[0] == {"ok": True, "value": None}
    check_shown(proc)
    t.stop_program(proc)


def main():
    # The time-out case starts first and is checked last; the others look at their own windows only.
    slow = h.start(["https://panel.tavro.test/setup/manual.html"])
    started = h.now()
    default_start()
    manual_report()
    log = t.wait_log(slow, "splash: closed after ", 40)
    elapsed = h.now() - started
    ms, reason = h.splash_log_ms(log)
    assert reason == "timeout" and 30000 <= ms < 30500, log
    assert elapsed >= 29, elapsed
    check_shown(slow)
    print("ok")


if __name__ == "__main__":
    main()
