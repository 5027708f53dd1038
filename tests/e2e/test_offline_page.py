"""The main window's offline page: a failed navigation shows it in place of the runtime's error page,
its timer and its Retry button go back to exactly the start address (with its "&"), a cancelled
navigation changes nothing, and with the panel host unreachable at start it waits in the hidden
window until the splash time limit (its ready report is refused)."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import setup_helpers as h  # noqa: E402
from setup_helpers import t  # noqa: E402


# The offline page's dark background, which the runtime's own error page does not have.
OFFLINE_BACKGROUND = bytes([0x0b, 0x12, 0x20])


def offline_shown(main, name):
    """A screenshot once the main window shows the offline page (a patch of its background)."""
    shot = h.shot(name)
    corner = h.pixels(shot, main["x"] + 40, main["y"] + 100, 40, 40)
    return shot if set(corner[i:i + 3] for i in range(0, len(corner), 3)) == {OFFLINE_BACKGROUND} else None


def failed_navigations():
    h.serve("/app/pixel-atelier", h.page("offline.html"))
    proc = h.start()
    assert t.wait_report("offline-driver")[0] == {"step": 0, "href": t.START_URL}
    t.wait_log(proc, "splash: closed after ", 30)
    main = h.wait(lambda: h.main_of(proc), 30, "the main window")

    # A host that does not resolve: the offline page, then its timer after 10 s.
    t.wait_report("offline-go", 1)
    gone = h.now()
    h.wait(lambda: offline_shown(main, "offline-unresolved"), 30, "the offline page")
    back = t.wait_report("offline-driver", 2, timeout=40)[1]
    waited = h.now() - gone
    assert back == {"step": 1, "href": t.START_URL}, back
    assert 9 <= waited < 20, waited

    # Again, and this time the Retry button (keyboard: the button is the page's only control).
    t.wait_report("offline-go", 2)
    gone = h.now()
    h.wait(lambda: offline_shown(main, "offline-retry"), 30, "the offline page")
    h.wait(lambda: h.active_window() == main["id"], 30, "the main window's focus")
    h.key("Tab", "Return")
    back = t.wait_report("offline-driver", 3, timeout=40)[2]
    assert back == {"step": 2, "href": t.START_URL}, back
    # The timer would have gone back 10 s after the page came, which was after `gone`.
    assert h.now() - gone < 9.5, "Retry did not go back before the timer"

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
    main = h.wait(lambda: h.main_of(proc), 30, "the main window")
    # The offline page's dark background fills the window, not the runtime's white error page.
    h.wait(lambda: offline_shown(main, "offline-at-start"), 30, "the offline page in the main window")
    t.stop_program(proc)


def main():
    failed_navigations()
    unreachable_at_start()
    print("ok")


if __name__ == "__main__":
    main()
