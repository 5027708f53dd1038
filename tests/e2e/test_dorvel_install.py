"""The catalog's install bridge in the catalog's own build: "main" opened on the catalog's address,
installers sent by the test server. A script standing in for an AppImage installs byte-exact
through the bridge and its exit code arrives (0: "installed", 3: "failed"); a package goes to a
stand-in opener; a Windows installer cannot start here. A cancel ends "cancelled" with the partial
file gone, also when it comes while the last chunk is answered; a failed job stops its download;
progress is timed from the response's arrival; an address off the maker's domain is refused."""
# panel: dorvel-desktop

import hashlib
import json
import os
import sys

sys.path.insert(0, os.path.join(os.environ["TAVRO_REPO"], "tests", "harness"))
import tavro_test as t  # noqa: E402

CATALOG = t.BASE + "/app/dorvel-desktop"
PAGES = os.path.join(t.REPO, "tests", "e2e", "pages", "dorvel")
TMP = os.path.join(t.TEST_DIR, "tmp")
RECEIVED = os.path.join(TMP, "tavro-dorvel")
RECORD = os.path.join(t.TEST_DIR, "runs.jsonl")
MiB = 1 << 20
FULL_CHUNK_TEXT = (2 * MiB + 2) // 3 * 4


def pattern(n):
    """The test server's generated content: byte i is i % 251."""
    return (bytes(range(251)) * (n // 251 + 1))[:n]


def appimage(code, size):
    """A script that records its own digest, size and mode, then exits with `code`; padded with
    bytes the shell never reads to `size`."""
    head = ("#!/bin/sh\nprintf '{\"kind\": \"appimage\", \"sha\": \"%%s\", \"size\": %%s, \"mode\": \"%%s\"}\\n' "
            "\"$(/usr/bin/sha256sum \"$0\" | /usr/bin/cut -c1-64)\" \"$(/usr/bin/stat -c %%s \"$0\")\" "
            "\"$(/usr/bin/stat -c %%a \"$0\")\" >> '%s'\nexit %d\n" % (RECORD, code)).encode()
    return head + pattern(size - len(head))


def opener_stand_in():
    """An "xdg-open" that records the address it was given with the digest of that file."""
    folder = os.path.join(t.TEST_DIR, "bin")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "xdg-open"), "w") as f:
        f.write("#!/usr/bin/python3\nimport hashlib, json, sys, urllib.parse\n"
                "path = urllib.parse.unquote(urllib.parse.urlparse(sys.argv[1]).path)\n"
                "data = open(path, 'rb').read()\n"
                "open(%r, 'a').write(json.dumps({'kind': 'opener', 'args': sys.argv[1:], 'size': len(data),"
                " 'sha': hashlib.sha256(data).hexdigest()}) + '\\n')\n" % RECORD)
    os.chmod(os.path.join(folder, "xdg-open"), 0o755)
    return folder


def states(replies, key):
    return [r["state"] for r in replies if r.get("op") == "state" and r.get("key") == key]


def final(replies, key):
    return [r for r in replies if r.get("op") == "state" and r.get("key") == key][-1]


def main():
    os.makedirs(TMP, exist_ok=True)
    folder = opener_stand_in()
    app = appimage(0, 5 * MiB + 123)
    with open(os.path.join(t.TEST_DIR, "app.bin"), "wb") as f:
        f.write(app)
    with open(os.path.join(t.TEST_DIR, "fail.bin"), "wb") as f:
        f.write(appimage(3, 4096))
    deb, last = 3 * MiB + 7, 3 * MiB + 5
    t.control({
        "/files/Tool%20App.AppImage": {"file": "app.bin"},
        "/files/fail.AppImage": {"file": "fail.bin"},
        "/files/pkg.deb": {"bytes": deb, "no_length": True},
        "/files/setup.exe": {"bytes": 1000},
        "/files/slow.AppImage": {"bytes": 6 * MiB, "pause_after": 3 * MiB, "pause_ms": 60000},
        "/files/readme.txt": {"bytes": 256 * MiB, "pause_after": 8 * MiB, "pause_ms": 3000},
        "/files/last.AppImage": {"bytes": last},
        "/files/timer.AppImage": {"bytes": 3 * MiB, "pause_after": MiB, "pause_ms": 1500},
    })
    plan = [
        {"op": "installed", "id": 1},
        {"op": "install", "key": "app", "url": "/files/Tool%20App.AppImage", "size": len(app), "kind": "appimage"},
        {"op": "install", "key": "fail", "url": "/files/fail.AppImage"},
        {"op": "install", "key": "deb", "url": "https://panel.tavro.test/files/pkg.deb", "size": deb},
        {"op": "install", "key": "exe", "url": "/files/setup.exe"},
        {"op": "install", "key": "slow", "url": "/files/slow.AppImage", "cancelOn": "go-cancel"},
        {"op": "install", "key": "txt", "url": "/files/readme.txt"},
        {"op": "install", "key": "last", "url": "/files/last.AppImage", "cancelAtLastChunk": True},
        {"op": "install", "key": "timer", "url": "/files/timer.AppImage", "delayBegin": 800},
        {"op": "install", "key": "foreign", "url": "https://foreign.example.test/files/x.AppImage"},
    ]
    with open(os.path.join(PAGES, "catalog.html"), encoding="utf-8") as f:
        page = f.read().replace("@PLAN@", json.dumps(plan))
    t.control({"/app/dorvel-desktop": {"body": page, "content_type": "text/html; charset=utf-8"}})

    t.start_program([CATALOG], env={"TAVRO_SHARED_SIGNIN": "0", "TMPDIR": TMP,
                                    "PATH": folder + ":" + os.environ.get("PATH", "/usr/bin:/bin")})

    # The slow download's first chunk is on disk while the server holds the rest back; then cancel.
    partial = os.path.join(RECEIVED, "slow.AppImage")
    t.wait_until(lambda: os.path.exists(partial) and os.path.getsize(partial) >= 2 * MiB, timeout=90,
                 what="the first chunk of slow.AppImage")
    t.http("POST", "/__report/go-cancel", "{}")
    report = t.wait_report("catalog", timeout=90)[0]
    replies, calls = report["replies"], report["calls"]

    assert [r for r in replies if r.get("op") == "installed"] == [
        {"tavroDorvelReply": 1, "op": "installed", "id": 1, "apps": []}], replies

    # The AppImage: every state, chunks of at least 2 MiB one after another, byte-exact, run for
    # its owner, and its exit code is what ends the job.
    for key in ("app", "deb"):
        assert states(replies, key) == ["downloading", "verifying", "installing", "installed"], (key, replies)
        assert final(replies, key)["path"] == "", replies
    chunks = [c["chars"] for c in calls["app"] if c["cmd"] == "tavro_dorvel_chunk"]
    assert [c["cmd"] for c in calls["app"]] == ["tavro_dorvel_begin"] + ["tavro_dorvel_chunk"] * len(chunks) + [
        "tavro_dorvel_install"], calls["app"]
    assert len(chunks) == 3 and chunks[:-1] == [FULL_CHUNK_TEXT] * 2, chunks
    progress = [r for r in replies if r.get("op") == "progress" and r["key"] == "app"]
    assert progress[-1] == {"tavroDorvelReply": 1, "op": "progress", "key": "app", "received": len(app),
                            "total": len(app), "rate": 0}, progress
    assert final(replies, "fail") == {"tavroDorvelReply": 1, "op": "state", "key": "fail", "state": "failed",
                                      "reason": "installer exit 3"}, replies
    final_deb = [r for r in replies if r.get("op") == "progress" and r["key"] == "deb"][-1]
    assert (final_deb["received"], final_deb["total"]) == (deb, deb), final_deb

    runs = t._read_jsonl(RECORD)
    assert runs[0] == {"kind": "appimage", "sha": hashlib.sha256(app).hexdigest(), "size": len(app),
                       "mode": "700"}, runs
    assert runs[1]["kind"] == "appimage" and runs[1]["size"] == 4096, runs
    deb_path = os.path.join(RECEIVED, "pkg.deb")
    assert runs[2] == {"kind": "opener", "args": ["file://" + deb_path], "size": deb,
                       "sha": hashlib.sha256(pattern(deb)).hexdigest()}, runs
    assert len(runs) == 3, runs
    for name in ("ToolApp.AppImage", "fail.AppImage", "pkg.deb"):
        assert not os.path.exists(os.path.join(RECEIVED, name)), os.listdir(RECEIVED)

    assert final(replies, "exe")["reason"] == "Exec format error (os error 8)", replies

    assert states(replies, "slow") == ["downloading", "cancelled"], replies
    assert not os.path.exists(partial), os.listdir(RECEIVED)

    # Refused as soon as the response arrived, and its download stopped with it.
    assert final(replies, "txt")["reason"] == "unsupported installer kind", replies
    stream = t.wait_until(lambda: [s for s in t.reports("streams") if s["path"] == "/files/readme.txt"],
                          timeout=60, what="the end of readme.txt's stream")[0]
    assert not stream["complete"] and stream["sent"] < stream["size"], stream

    # A cancel while the last chunk was answered: nothing is verified or installed.
    assert states(replies, "last") == ["downloading", "cancelled"], replies
    assert final(replies, "last")["reason"] == "cancelled", replies
    assert [c["cmd"] for c in calls["last"]] == ["tavro_dorvel_begin", "tavro_dorvel_chunk", "tavro_dorvel_chunk",
                                                "tavro_dorvel_cancel"], calls["last"]
    assert not os.path.exists(os.path.join(RECEIVED, "last.AppImage")), os.listdir(RECEIVED)

    # The begin answered 800 ms after the response: the first piece read after it is reported at
    # once, before the server's pause after 1 MiB.
    first = [r for r in replies if r.get("op") == "progress" and r["key"] == "timer"][0]
    assert 0 < first["received"] <= MiB, first

    assert [r for r in replies if r.get("key") == "foreign"] == [
        {"tavroDorvelReply": 1, "op": "state", "key": "foreign", "state": "failed", "reason": "not a Tavro address"}]
    assert not t.requests_to("/files/x.AppImage")
    print("ok")


if __name__ == "__main__":
    main()
