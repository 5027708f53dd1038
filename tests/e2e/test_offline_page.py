"""The main window's offline page: a failed navigation shows it in place of the runtime's error page,
its timer and its Retry button go back to exactly the start address (with its "&"), a cancelled
navigation changes nothing, and with the panel host unreachable at start it waits in the hidden
window until the splash time limit (its ready report is refused)."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import setup_helpers as h  # noqa: E402
from setup_helpers import t  # noqa: E402


def failed_navigations():
    h.serve("/app/pixel-atelier", h.page("offline.html"))
    proc = h.start()
    assert t.wait_report("offline-driver")[0] == {"step": 0, "href": t.START_URL}
    t.wait_log(proc, "splash: closed after ", 10)
    main = h.wait(lambda: h.main_of(proc), 5, "the main window")

    # A host that does not resolve: the offline page, then its timer after 10 s.
    t.wait_report("offline-go", 1)
    gone = h.now()
    h.time.sleep(1.5)
    h.shot("offline-unresolved")
    back = t.wait_report("offline-driver", 2, timeout=20)[1]
    waited = h.now() - gone
    assert back == {"step": 1, "href": t.START_URL}, back
    assert 9 <= waited < 14, waited

    # Again, and this time the Retry button (keyboard: the button is the page's only control).
    t.wait_report("offline-go", 2)
    gone = h.now()
    h.time.sleep(1.5)
    h.wait(lambda: h.active_window() == main["id"], 5, "the main window's focus")
    h.key("Tab", "Return")
    back = t.wait_report("offline-driver", 3, timeout=20)[2]
    assert back == {"step": 2, "href": t.START_URL}, back
    assert h.now() - gone < 6, "Retry went back before the timer"

    # A navigation that is stopped ends as cancelled: the page stays.
    still = t.wait_report("offline-still", timeout=20)[0]
    assert still == {"href": t.START_URL}, still
    assert len(t.reports("offline-driver")) == 3
    t.stop_program(proc)


def unreachable_at_start():
    # Nothing listens on port 9444: the connection is refused before any page exists. (Not a
    # port that browsers refuse to use, such as 9: WebKit reports no load failure for those.)
    start = "https://panel.tavro.test:9444/app/pixel-atelier?standalone=1&sv=1.0.0.2"
    proc = h.start([start])
    h.wait(lambda: h.splash_of(proc), 10, "the splash window")
    h.time.sleep(3)
    assert h.main_of(proc) is None, "the main window shows before the time limit"
    log = t.wait_log(proc, "splash: closed after ", 40)
    ms, reason = h.splash_log_ms(log)
    assert reason == "timeout" and ms >= 30000, log
    main = h.wait(lambda: h.main_of(proc), 5, "the main window")
    h.time.sleep(1)
    shot = h.shot("offline-at-start")
    # The offline page's dark background fills the window, not the runtime's white error page.
    corner = h.pixels(shot, main["x"] + 40, main["y"] + 100, 40, 40)
    assert set(corner[i:i + 3] for i in range(0, len(corner), 3)) == {bytes([0x0b, 0x12, 0x20])}, corner[:6]
    t.stop_program(proc)


def main():
    failed_navigations()
    unreachable_at_start()
    print("ok")


if __name__ == "__main__":
    main()
