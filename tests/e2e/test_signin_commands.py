"""The five sign-in commands called from pages: the own page in "main", a page on another host,
a panel window, and a shell with shared sign-in off."""

import json
import os
import sys
import time
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import signin_helpers as s  # noqa: E402
from signin_helpers import t  # noqa: E402

PAGE = "https://%s/signin/steps.html"


def steps_url(host, name, steps, **extra):
    query = {"name": name, "steps": json.dumps(steps)}
    query.update(extra)
    return PAGE % host + "?" + urllib.parse.urlencode(query)


def ok(value):
    return {"ok": True, "value": value}


def err(text):
    return {"ok": False, "error": text}


MISSING_ACCESS = err("invalid args `access` for command `tavro_signin_mint`: "
                     "command tavro_signin_mint missing required key access")


def results(name, timeout=40):
    return t.wait_report(name, 1, timeout)[0]["results"]


def app_loads():
    return [r for r in t.reports("app-load") if r.get("location") == t.START_URL]


def wait(fn, timeout, what):
    return t.wait_until(fn, timeout, what=what)


def shared_on():
    t.reset()
    # Every forget stamps a sign-out, which this shell's watcher answers by loading the main page
    # again; so each page's steps end at its forget, and the next page waits for the reload or
    # for the report before it.
    # 1. The own page in "main" ends at the forget that removes the record; it opens a panel window
    #    first, whose page is refused and forgets only once "other" has reported.
    # 2. Reloaded by that forget's reset, it checks the state and goes to another host of the
    #    maker's domain, where everything but forget is refused with "no" (the argument is read
    #    before the own-page check).
    other = steps_url("sub.tavro.test", "other", [
        ["tavro_signin_state", {}], ["tavro_signin_mint", {}], ["tavro_signin_mint", {"access": "x"}],
        ["tavro_signin_share", {"ticket": "x"}], ["tavro_signin_forget_here", {}], ["tavro_signin_forget", {}]])
    panel = steps_url("panel.tavro.test", "panel", [
        ["tavro_signin_state", {}], ["await", {"report": "other", "ms": 120000}], ["tavro_signin_forget", {}]])
    main = steps_url("panel.tavro.test", "main", [
        ["tavro_signin_state", {}],
        ["tavro_signin_mint", {}],
        ["tavro_signin_mint", {"access": " \t "}],
        ["tavro_signin_mint", {"access": " page-access "}],
        ["tavro_signin_state", {}],
        ["tavro_signin_share", {"ticket": "a-ticket-from-the-page"}],
        ["open", {"url": panel}],
        ["tavro_signin_forget", {}],
    ], ready="1", again=json.dumps([["tavro_signin_state", {}]]), next=other)
    proc = s.start([main])
    got = results("main")
    assert got == [ok({"signed_in": False}), MISSING_ACCESS, err("bad-token"), ok(True),
                   ok({"signed_in": True}), ok(True), ok(None), ok(True)], got
    tickets = t.requests_to("/api/sso/ticket")
    assert len(tickets) == 1 and tickets[0]["headers"]["authorization"] == "Bearer  page-access ", tickets
    redeemed = [r["json"] for r in t.requests_to("/api/sso/client-session")]
    assert redeemed[-1] == {"ticket": "a-ticket-from-the-page"}, redeemed
    assert s.stored() is None

    # tavro_signin_forget does not acknowledge its own stamp: this shell's watcher resets it.
    t.wait_log(proc, "signed out elsewhere: clearing this app's cookies", 30)
    assert results("main-again", 60) == [ok({"signed_in": False})], t.reports("main-again")
    got = results("other", 60)
    assert got == [err("no"), MISSING_ACCESS, err("no"), err("no"), err("no"), ok(False)], got
    assert results("panel", 60) == [err("no"), ok(True), ok(False)], t.reports("panel")

    log = t.read_log(proc)
    for line in ("[tavro-signin] mint: bad-token\n", "[tavro-signin] mint: shared record written\n",
                 "[tavro-signin] adopt: shared record written\n", "[tavro-signin] forget: record removed\n",
                 "[tavro-signin] forget: no record\n"):
        assert line in log, (line, log)
    secret_words = [r["headers"].get("authorization", "") for r in tickets]
    assert all(w[len("Bearer "):] not in log for w in secret_words if w), "a token was logged"
    s.stop(proc)


def forget_here_resets_only_once():
    t.reset()
    main = steps_url("panel.tavro.test", "here", [["tavro_signin_mint", {"access": "a"}], ["cookie", {}],
                                                  ["tavro_signin_forget_here", {}]], ready="1")
    proc = s.start([main])
    before = len(app_loads())
    wait(lambda: len(app_loads()) > before, 45, "the start address after forget_here")
    log = t.wait_log(proc, "[tavro-signin] forget: this app clears its cookies now", 5)
    assert "[tavro-signin] forget: record removed" in log, log
    assert s.stored() is None
    loaded = [r for r in t.requests() if r["path"] == "/app/pixel-atelier"]
    assert loaded and "signin_probe" not in loaded[-1]["headers"].get("cookie", ""), loaded[-1:]
    # The watcher does not reset this shell a second time for its own sign-out.
    time.sleep(3.5)
    assert "signed out elsewhere" not in t.read_log(proc), t.read_log(proc)
    assert len(app_loads()) == before + 1
    s.stop(proc)


def forget_here_fails():
    # Another shell holds the lock: the error reaches the page, which stays as it was.
    t.reset()
    path = s.hold_lock()
    main = steps_url("panel.tavro.test", "fails", [["cookie", {}], ["tavro_signin_forget_here", {}]], ready="1")
    proc = s.start([main])
    before = len(app_loads())
    got = results("fails")
    assert got[1] == err("busy"), got
    log = t.wait_log(proc, "[tavro-signin] forget: busy\n", 5)
    assert "clears its cookies" not in log, log
    time.sleep(1)
    assert len(app_loads()) == before and len(t.reports("fails-load")) == 1, "no navigation"
    os.unlink(path)
    s.stop(proc)


def shared_off():
    t.reset()
    s.store_record("user-off", "O" * 40)
    then = steps_url("panel.tavro.test", "off-here", [["tavro_signin_forget_here", {}]])
    main = steps_url("panel.tavro.test", "off", [
        ["tavro_signin_state", {}], ["tavro_signin_mint", {"access": ""}], ["tavro_signin_share", {"ticket": ""}],
        ["tavro_signin_forget", {}]], ready="1", next=then)
    sent = len(t.requests_to("/api/sso/ticket")) + len(t.requests_to("/api/auth/logout"))
    proc = s.start([main], env={"TAVRO_SHARED_SIGNIN": " 0 "})
    before = len(app_loads())
    wait(lambda: len(app_loads()) > before, 45, "the start address after forget_here")
    got = results("off")
    assert got == [ok({"signed_in": False}), ok(False), ok(False), ok(False)], got
    log = t.wait_log(proc, "[tavro-signin] forget: this app clears its cookies now", 5)
    assert "[tavro-signin] start: off" in log, log
    assert s.stored_record()["user_id"] == "user-off", "nothing was removed"
    assert len(t.requests_to("/api/sso/ticket")) + len(t.requests_to("/api/auth/logout")) == sent, "nothing is sent"
    s.stop(proc)
    s.clear()


def main():
    shared_on()
    forget_here_resets_only_once()
    forget_here_fails()
    shared_off()
    print("ok")


if __name__ == "__main__":
    main()
