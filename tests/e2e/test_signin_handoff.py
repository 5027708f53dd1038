"""The start-up hand-off with the real program: a stored record opens the main window on the
session address; refusals, network trouble and a busy lock fall back to the start address."""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import signin_helpers as s  # noqa: E402
from signin_helpers import t  # noqa: E402

HANDOFF = "[tavro-signin] start: shared session \u2192 ticket hand-off\n"


def app_loads(location):
    return [r for r in t.reports("app-load") if r.get("location") == location]


def session_opened(args, next_path):
    before = len(t.reports("session"))
    s.store_record("user-h", "S" * 40)
    proc = s.start(args)
    log = t.wait_log(proc, "[tavro-signin] start:", 30)
    assert HANDOFF in log, log
    assert "S" * 40 not in log, "a token was logged"
    opened = t.wait_report("session", before + 1, 30)[-1]
    assert opened["next"] == next_path, opened
    assert len(opened["ticket"]) == 24, opened
    refreshed = t.requests_to("/api/auth/refresh")[-1]
    assert refreshed["body"] == '{"refreshToken":"%s"}' % ("S" * 40), refreshed
    rotated = s.stored_record()
    assert rotated["user_id"] == "user-h" and rotated["refresh_token"] != "S" * 40, rotated
    assert len(rotated["refresh_token"]) == 32 and rotated["updated_at"] > 1, rotated
    t.stop_program(proc)


def falls_back(replies, word, after):
    t.reset()
    t.control(replies)
    s.store_record("user-f", "F" * 40)
    before = len(app_loads(t.START_URL))
    proc = s.start()
    log = t.wait_log(proc, "[tavro-signin] start:", 30)
    assert "[tavro-signin] start: own sign-in (%s)\n" % word in log, log
    t.wait_until(lambda: len(app_loads(t.START_URL)) > before, 30, what="the start address")
    record = s.stored_record()
    if after == "deleted":
        assert record is None, record
    elif after == "rotated":
        assert record and record["user_id"] == "user-f" and record["refresh_token"] != "F" * 40, record
    else:
        assert record and record["refresh_token"] == "F" * 40, record
    t.stop_program(proc)
    s.clear()


def busy():
    t.reset()
    s.store_record("user-b", "B" * 40)
    path = s.hold_lock()
    refreshes = len(t.requests_to("/api/auth/refresh"))
    started = time.monotonic()
    proc = s.start()
    log = t.wait_log(proc, "[tavro-signin] start:", 30)
    assert "[tavro-signin] start: own sign-in (busy)\n" in log, log
    assert time.monotonic() - started >= 3
    assert len(t.requests_to("/api/auth/refresh")) == refreshes
    assert s.stored_record()["refresh_token"] == "B" * 40
    assert os.path.exists(path), "another holder's lock stays"
    t.stop_program(proc)
    os.unlink(path)
    s.clear()


def no_record():
    t.reset()
    sent = len(t.requests())
    proc = s.start()
    log = t.wait_log(proc, "[tavro-signin] start:", 30)
    assert "[tavro-signin] start: own sign-in (no-record)\n" in log, log
    t.wait_until(lambda: app_loads(t.START_URL), 30, what="the start address")
    assert not [r for r in t.requests()[sent:] if r["path"].startswith("/api/")], "nothing is sent"
    t.stop_program(proc)


def main():
    t.reset()
    no_record()
    session_opened([], "/app/pixel-atelier?standalone=1&sv=1.0.0.2")
    session_opened(["https://panel.tavro.test/app/pixel-atelier/deep/path?x=1#f"], "/app/pixel-atelier/deep/path?x=1#f")
    s.clear()
    falls_back({"/api/auth/refresh": {"status": 403}}, "refused", "deleted")
    falls_back({"/api/auth/refresh": {"status": 401}}, "refused", "deleted")
    falls_back({"/api/auth/refresh": {"status": 502}}, "offline", "unchanged")
    falls_back({"/api/sso/ticket": {"status": 403}}, "refused", "deleted")
    falls_back({"/api/sso/ticket": {"status": 500}}, "offline", "rotated")
    busy()
    print("ok")


if __name__ == "__main__":
    main()
