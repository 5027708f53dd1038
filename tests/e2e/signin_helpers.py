"""Shared pieces of the shared sign-in tests: the credential entry (through secret-tool), the
sign-in folder with its stamp and lock file, and the program's command-line modes."""

import json
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.environ.get("TAVRO_REPO", os.path.dirname(__file__) + "/../.."), "tests", "harness"))
import tavro_test as t  # noqa: E402

# The credential-store service of this build: the maker's domain reversed.
SERVICE = "test.tavro.desktop.signin"
BASE_DIR = os.path.join(t.TEST_DIR, "signin-base") if t.TEST_DIR else ""
ENV = {"TAVRO_SIGNIN_DIR": BASE_DIR, "TAVRO_SHARED_SIGNIN": None}


def folder():
    h = 0x84222325
    for b in os.environ.get("HOME", "").encode():
        h = ((h ^ b) * 0x1B3) & 0xFFFFFFFF
    return os.path.join(BASE_DIR, "tavro-signin-%08x" % h)


def stamp():
    try:
        with open(os.path.join(folder(), "signed-out-at")) as f:
            return int(f.read().strip())
    except (FileNotFoundError, ValueError):
        return 0


def _attrs():
    return ["xdg:schema", SERVICE, "service", SERVICE, "user", "shared"]


def store_text(text):
    subprocess.run(["secret-tool", "store", "--label=" + SERVICE] + _attrs(), input=text.encode(),
                   check=True, timeout=20)


def store_record(user="user-1", refresh="R" * 32, updated_at=1):
    text = json.dumps({"v": 1, "user_id": user, "refresh_token": refresh, "updated_at": updated_at},
                      separators=(",", ":"))
    store_text(text)
    return text


def stored():
    """The entry's text, or None."""
    out = subprocess.run(["secret-tool", "lookup"] + _attrs(), capture_output=True, timeout=20)
    return out.stdout.decode() if out.returncode == 0 and out.stdout else None


def stored_record():
    text = stored()
    return json.loads(text) if text else None


def clear():
    subprocess.run(["secret-tool", "clear"] + _attrs(), timeout=20)


def lock_keyring():
    subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.secrets",
                    "/org/freedesktop/secrets", "org.freedesktop.Secret.Service.Lock",
                    "array:objpath:/org/freedesktop/secrets/collection/login"],
                   check=True, capture_output=True, timeout=20)


def hold_lock():
    """Plants a fresh "device.lock" as another shell would hold it; answers its path."""
    os.makedirs(folder(), mode=0o700, exist_ok=True)
    path = os.path.join(folder(), "device.lock")
    with open(path, "w") as f:
        f.write("1\n")
    return path


def stop(proc):
    """Stops a shell; a lock file it held (stopped in the middle of an exchange) is removed, as the
    next shell would otherwise wait for it to turn stale."""
    t.stop_program(proc)
    try:
        os.unlink(os.path.join(folder(), "device.lock"))
    except FileNotFoundError:
        pass


def run_mode(args, env=None, timeout=40):
    """Runs the program to its end; answers (exit code, stdout, stderr, seconds)."""
    full = dict(os.environ)
    for k, v in dict(ENV, **(env or {})).items():
        if v is None:
            full.pop(k, None)
        else:
            full[k] = v
    started = time.monotonic()
    out = subprocess.run([t.PROGRAM] + list(args), env=full, capture_output=True, timeout=timeout,
                         stdin=subprocess.DEVNULL)
    return out.returncode, out.stdout.decode(), out.stderr.decode(), time.monotonic() - started


def start(args=(), env=None):
    return t.start_program(list(args), env=dict(ENV, **(env or {})))
