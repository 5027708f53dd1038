"""The catalog's install bridge in the real program: "main" opened on the catalog's address, the
installers sent by the test server and run by a stand-in "cmd". An install passes every state to
"installed" (also without a Content-Length), a cancel ends "cancelled" with the partial file gone,
and an address off the maker's domain is refused."""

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
MiB = 1 << 20


def pattern(n):
    """The test server's generated content: byte i is i % 251."""
    return (bytes(range(251)) * (n // 251 + 1))[:n]


def cmd_stand_in():
    """A "cmd" that records its arguments with the size and digest of the installer it was given."""
    folder = os.path.join(t.TEST_DIR, "bin")
    os.makedirs(folder, exist_ok=True)
    record = os.path.join(t.TEST_DIR, "cmd.jsonl")
    with open(os.path.join(folder, "cmd"), "w") as f:
        f.write("#!/usr/bin/python3\nimport hashlib, json, os, sys\n"
                "args = sys.argv[1:]\n"
                "path = args[args.index('/i') + 1] if '/i' in args else args[4]\n"
                "data = open(path, 'rb').read()\n"
                "open(%r, 'a').write(json.dumps({'args': args, 'size': len(data),"
                " 'sha': hashlib.sha256(data).hexdigest()}) + '\\n')\n" % record)
    os.chmod(os.path.join(folder, "cmd"), 0o755)
    return folder, record


def states(replies, key):
    return [r["state"] for r in replies if r.get("op") == "state" and r.get("key") == key]


def main():
    os.makedirs(TMP, exist_ok=True)
    folder, record = cmd_stand_in()
    good, nolen = 5 * MiB + 123, 3 * MiB + 7
    t.control({
        "/files/Setup%20Tool.exe": {"bytes": good},
        "/files/pkg.msi": {"bytes": nolen, "no_length": True},
        "/files/slow.exe": {"bytes": 6 * MiB, "pause_after": 3 * MiB, "pause_ms": 60000},
    })
    plan = [
        {"op": "installed", "id": 1},
        {"op": "install", "key": "good", "url": "/files/Setup%20Tool.exe", "size": good, "kind": "exe"},
        {"op": "install", "key": "nolen", "url": "https://panel.tavro.test/files/pkg.msi", "size": nolen},
        {"op": "install", "key": "slow", "url": "/files/slow.exe", "cancelOn": "go-cancel"},
        {"op": "install", "key": "foreign", "url": "https://foreign.example.test/files/x.exe"},
    ]
    with open(os.path.join(PAGES, "catalog.html"), encoding="utf-8") as f:
        page = f.read().replace("@PLAN@", json.dumps(plan))
    t.control({"/app/dorvel-desktop": {"body": page, "content_type": "text/html; charset=utf-8"}})

    t.start_program([CATALOG], env={"TAVRO_SHARED_SIGNIN": "0", "TMPDIR": TMP,
                                    "PATH": folder + ":" + os.environ.get("PATH", "/usr/bin:/bin")})

    # The slow download's first chunk is on disk while the server holds the rest back; then cancel.
    partial = os.path.join(RECEIVED, "slow.exe")
    t.wait_until(lambda: os.path.exists(partial) and os.path.getsize(partial) >= 2 * MiB, timeout=90,
                 what="the first chunk of slow.exe")
    t.http("POST", "/__report/go-cancel", "{}")
    replies = t.wait_report("catalog", timeout=60)[0]

    assert [r for r in replies if r.get("op") == "installed"] == [
        {"tavroDorvelReply": 1, "op": "installed", "id": 1, "apps": []}], replies  # no PowerShell here
    for key in ("good", "nolen"):
        assert states(replies, key) == ["downloading", "verifying", "installing", "installed"], (key, replies)
    done = [r for r in replies if r.get("state") == "installed"]
    assert all(r["path"] == "" for r in done), done
    progress = [r for r in replies if r.get("op") == "progress" and r["key"] == "good"]
    assert progress[-1] == {"tavroDorvelReply": 1, "op": "progress", "key": "good", "received": good,
                            "total": good, "rate": 0}, progress
    final_nolen = [r for r in replies if r.get("op") == "progress" and r["key"] == "nolen"][-1]
    assert (final_nolen["received"], final_nolen["total"]) == (nolen, nolen), final_nolen

    runs = t._read_jsonl(record)
    exe, msi = os.path.join(RECEIVED, "SetupTool.exe"), os.path.join(RECEIVED, "pkg.msi")
    assert [r["args"] for r in runs] == [["/C", "start", "", "/wait", exe, "/S"],
                                         ["/C", "start", "", "/wait", "msiexec", "/i", msi, "/qn"]], runs
    assert [(r["size"], r["sha"]) for r in runs] == [
        (good, hashlib.sha256(pattern(good)).hexdigest()), (nolen, hashlib.sha256(pattern(nolen)).hexdigest())], runs
    assert not os.path.exists(exe) and not os.path.exists(msi), os.listdir(RECEIVED)

    assert states(replies, "slow") == ["downloading", "cancelled"], replies
    assert not os.path.exists(partial), os.listdir(RECEIVED)
    assert [r for r in replies if r.get("key") == "foreign"] == [
        {"tavroDorvelReply": 1, "op": "state", "key": "foreign", "state": "failed", "reason": "not a Tavro address"}]
    assert not t.requests_to("/files/x.exe")
    print("ok")


if __name__ == "__main__":
    main()
