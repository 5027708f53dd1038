"""The isolated environment itself: names, trust, the test server, the keyring and the display."""

import json
import os
import socket
import ssl
import subprocess
import sys

sys.path.insert(0, os.path.join(os.environ.get("TAVRO_REPO", os.path.dirname(__file__) + "/../.."), "tests", "harness"))
import tavro_test as t  # noqa: E402


def check_names():
    for name in ("panel.tavro.test", "sub.tavro.test", "globe.tavro-globe.test", "foreign.example.test"):
        infos = socket.getaddrinfo(name, 443, socket.AF_INET, socket.SOCK_STREAM, 0, socket.AI_ADDRCONFIG)
        assert {i[4][0] for i in infos} == {"127.0.0.1"}, (name, infos)
    try:
        socket.getaddrinfo("nowhere.tavro-unknown.test", 443)
    except socket.gaierror:
        pass
    else:
        raise AssertionError("an unknown name resolved")


def check_server():
    # urllib trusts the system bundle, which now holds the test CA.
    status, body = t.http("POST", "/__report/selfcheck", json.dumps({"n": 1}), headers={"Content-Type": "application/json"})
    assert status == 204, status
    assert t.wait_report("selfcheck", 1, timeout=5) == [{"n": 1}]
    status, body = t.http("GET", "/__report/selfcheck", host="sub.tavro.test", port=8443)
    assert status == 200 and json.loads(body) == [{"n": 1}], (status, body)

    status, body = t.http("POST", "/api/sso/ticket", {"panel": "x"}, headers={"Authorization": "Bearer abc"})
    ticket = json.loads(body)["ticket"]
    assert status == 200 and len(ticket) == 24, (status, body)
    first = json.loads(t.http("POST", "/api/auth/refresh", {"refreshToken": "r"})[1])
    second = json.loads(t.http("POST", "/api/auth/refresh", {"refreshToken": "r"})[1])
    assert len(first["token"]) == 32 and first["token"] != second["token"], (first, second)
    session = json.loads(t.http("POST", "/api/sso/client-session", {"ticket": ticket})[1])
    assert session["user"]["id"] == "u1" and len(session["refreshToken"]) == 32, session

    t.control({"/api/auth/refresh": {"status": 401}, "/clamav": {"body": "mirror"}})
    assert t.http("POST", "/api/auth/refresh", {})[0] == 401
    assert t.http("GET", "/clamav") == (200, b"mirror")
    t.reset()
    assert t.http("POST", "/api/auth/refresh", {})[0] == 200

    logged = t.requests_to("/api/sso/ticket")
    assert len(logged) == 1 and logged[0]["headers"]["authorization"] == "Bearer abc", logged
    assert logged[0]["json"] == {"panel": "x"}, logged

    # The certificate covers the test names only.
    ctx = ssl.create_default_context()
    with socket.create_connection(("127.0.0.1", 443), timeout=5) as s:
        try:
            ctx.wrap_socket(s, server_hostname="other.example.org")
        except ssl.SSLCertVerificationError:
            pass
        else:
            raise AssertionError("a name outside the certificate was accepted")


def check_keyring():
    subprocess.run(["secret-tool", "store", "--label=selfcheck", "tavro-selfcheck", "k"], input=b"v1",
                   check=True, timeout=10)
    out = subprocess.run(["secret-tool", "lookup", "tavro-selfcheck", "k"], capture_output=True,
                         check=True, timeout=10).stdout
    assert out == b"v1", out


def check_display():
    out = subprocess.run(["xdpyinfo"], capture_output=True, check=True, timeout=10, text=True).stdout
    assert "1920x1080" in out, out[:500]
    wm = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], capture_output=True, text=True, timeout=10)
    assert "window id" in wm.stdout, wm
    shot = t.screenshot(os.path.join(t.TEST_DIR, "screen.png"))
    assert os.path.getsize(shot) > 0


for check in (check_names, check_server, check_keyring, check_display):
    check()
    print("ok", check.__name__)
