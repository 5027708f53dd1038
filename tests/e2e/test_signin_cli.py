"""The command-line modes of the shared sign-in: state and sign-out, run by the real program."""

import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import signin_helpers as s  # noqa: E402
from signin_helpers import t  # noqa: E402

STATE = "--tavro-signin-state"
SIGNOUT = "--tavro-signout"


def expect(result, code, out, err=""):
    rc, stdout, stderr, _ = result
    assert (rc, stdout) == (code, out), result
    if err is not None:
        assert err in stderr, result


def state_and_signout():
    expect(s.run_mode([STATE]), 0, "shared sign-in: signed out\n")
    refresh = "Tok+/=~.-_" + "x" * 22
    s.store_record("user-5", refresh)
    expect(s.run_mode([STATE]), 0, "shared sign-in: signed in\n")
    # Both switches: the state is reported and nothing is signed out.
    expect(s.run_mode([SIGNOUT, STATE]), 0, "shared sign-in: signed in\n")
    assert s.stored_record()["user_id"] == "user-5"
    # The modes ignore TAVRO_SHARED_SIGNIN.
    expect(s.run_mode([STATE], env={"TAVRO_SHARED_SIGNIN": "0"}), 0, "shared sign-in: signed in\n")

    before = s.stamp()
    rc, out, err, _ = s.run_mode([SIGNOUT])
    assert (rc, out) == (0, "shared sign-in: signed out (record removed)\n"), (rc, out, err)
    assert refresh not in out + err, "a token was printed"
    assert s.stored() is None
    assert s.stamp() > before
    logout = t.requests_to("/api/auth/logout")
    assert len(logout) == 1 and logout[0]["body"] == '{"everywhere":true,"refreshToken":"%s"}' % refresh, logout
    assert logout[0]["headers"]["user-agent"] == "TavroDesktop-Signin/0.1.0", logout

    # No record: no request, and the stamp still grows.
    first = s.stamp()
    expect(s.run_mode([SIGNOUT], env={"TAVRO_SHARED_SIGNIN": "0"}), 0, "shared sign-in: signed out (no record)\n")
    assert s.stamp() > first
    assert len(t.requests_to("/api/auth/logout")) == 1

    # A damaged entry is "no record" and stays where it is for the state mode.
    s.store_text('{"v":2,"user_id":"u","refresh_token":"' + "t" * 16 + '"}')
    expect(s.run_mode([STATE]), 0, "shared sign-in: signed out\n")
    assert s.stored() is not None
    s.clear()


def busy():
    path = s.hold_lock()
    s.store_record()
    rc, out, err, took = s.run_mode([SIGNOUT])
    assert (rc, out, err) == (2, "", "shared sign-in: sign-out failed (busy)\n"), (rc, out, err)
    assert 3 <= took < 8, took
    assert s.stored() is not None and os.path.exists(path)
    os.unlink(path)
    s.clear()


def stalled_logout_body():
    # The logout reply is not read: a body that never comes does not hold the sign-out, which
    # would otherwise wait out its 8 s bound for the body.
    t.control({"/api/auth/logout": {"status": 200, "stall_body_ms": 30000}})
    s.store_record()
    rc, out, err, took = s.run_mode([SIGNOUT])
    t.control({"/api/auth/logout": None})
    assert (rc, out) == (0, "shared sign-in: signed out (record removed)\n"), (rc, out, err)
    assert took < 8, took


def squatted_temp_folder():
    # Without TAVRO_SIGNIN_DIR and XDG_RUNTIME_DIR the folder lies in the user's own cache folder:
    # one of the same name that another user made first in the temporary folder is no obstacle.
    name = os.path.basename(s.folder())
    squat = os.path.join(tempfile.gettempdir(), name)
    os.makedirs(squat)
    os.chmod(squat, 0o777)
    os.chown(squat, 65534, 65534)
    s.store_record()
    rc, out, err, _ = s.run_mode([SIGNOUT], env={"TAVRO_SIGNIN_DIR": None, "XDG_RUNTIME_DIR": None})
    assert (rc, out) == (0, "shared sign-in: signed out (record removed)\n"), (rc, out, err)
    assert s.stored() is None
    own = os.path.join(os.environ["XDG_CACHE_HOME"], name)
    assert os.path.isfile(os.path.join(own, "signed-out-at")), os.listdir(os.environ["XDG_CACHE_HOME"])
    assert os.listdir(squat) == []
    os.rmdir(squat)


def not_a_switch():
    # Other spellings are no mode: the shell starts as usual.
    for arg in ("--tavro-signout=1", "--TAVRO-SIGNOUT", "--tavro-signin-state "):
        proc = s.start([arg], env={"TAVRO_SHARED_SIGNIN": "0"})
        t.wait_log(proc, "[tavro-signin] start: off", 20)
        assert "shared sign-in:" not in t.read_out(proc), t.read_out(proc)
        t.stop_program(proc)


def no_vault():
    s.store_record()
    s.lock_keyring()
    before = s.stamp()
    rc, out, err, took = s.run_mode([SIGNOUT])
    assert (rc, out, err) == (2, "", "shared sign-in: sign-out failed (no-vault)\n"), (rc, out, err)
    assert took < 8, took
    assert s.stamp() == before
    expect(s.run_mode([STATE]), 0, "shared sign-in: signed out\n")


def main():
    t.reset()
    state_and_signout()
    busy()
    stalled_logout_body()
    squatted_temp_folder()
    not_a_switch()
    no_vault()  # leaves the keyring locked
    print("ok")


if __name__ == "__main__":
    main()
