"""The shell's own update in the real program: progress events in order with their keys in the
order "received", "total", "percent", then tavro_update_install starts the installer through a
stand-in "cmd" and the shell ends with code 0 about 0.9 s after its answer, although a catalog
installer (an AppImage stand-in that sleeps) is still running on the blocking pool."""

import json
import os
import sys
import time

sys.path.insert(0, os.path.join(os.environ["TAVRO_REPO"], "tests", "harness"))
import tavro_test as t  # noqa: E402

TMP = os.path.join(t.TEST_DIR, "tmp")


def main():
    os.makedirs(TMP, exist_ok=True)
    folder = os.path.join(t.TEST_DIR, "bin")
    os.makedirs(folder, exist_ok=True)
    record = os.path.join(t.TEST_DIR, "cmd.jsonl")
    with open(os.path.join(folder, "cmd"), "w") as f:
        f.write("#!/usr/bin/python3\nimport json, sys\nopen(%r, 'a').write(json.dumps(sys.argv[1:]) + '\\n')\n" % record)
    os.chmod(os.path.join(folder, "cmd"), 0o755)

    busy = os.path.join(t.TEST_DIR, "busy-started")
    with open(os.path.join(t.TEST_DIR, "busy.bin"), "w") as f:
        f.write("#!/bin/sh\n: > '%s'\nexec /bin/sleep 30\n" % busy)
    with open(os.path.join(t.REPO, "tests", "e2e", "pages", "dorvel", "update.html"), encoding="utf-8") as f:
        t.control({"/app/dorvel-desktop/update": {"body": f.read(), "content_type": "text/html; charset=utf-8"},
                   "/files/busy.AppImage": {"file": "busy.bin"}})
    proc = t.start_program([t.BASE + "/app/dorvel-desktop/update"],
                           env={"TAVRO_SHARED_SIGNIN": "0", "TMPDIR": TMP,
                                "PATH": folder + ":" + os.environ.get("PATH", "/usr/bin:/bin")})
    r = t.wait_report("update", timeout=60)[0]
    answered = time.monotonic()
    installer = os.path.join(TMP, "tavro-update", "ShellSetup.exe")
    assert r["begin"] == {"ok": installer}, r
    assert r["chunks"] == [{"ok": 3}, {"ok": 6}, {"ok": 9}], r
    assert r["events"] == [{"received": 3, "total": 9, "percent": 33}, {"received": 6, "total": 9, "percent": 67},
                           {"received": 9, "total": 9, "percent": 100}], r
    assert r["keys"] == [["received", "total", "percent"]] * 3, r
    assert r["install"] == {"ok": installer}, r

    assert os.path.exists(busy), "the catalog installer runs"
    proc.wait(30)
    ended = time.monotonic() - answered
    assert proc.returncode == 0, (proc.returncode, t.read_log(proc)[-2000:])
    # The report reaches the test a little after the answer, so the wait shows a little shorter;
    # the running installer holds nothing up (a generous bound for a busy machine).
    assert 0.5 < ended < 5, ended
    t.wait_until(lambda: os.path.exists(record), timeout=20, what="the installer's start")
    assert t._read_jsonl(record) == [["/C", "start", "", installer, "/S", "/UPDATE", "/R"]]
    with open(installer, "rb") as f:
        assert f.read() == b"abcdefghi"
    print("ok (ended %.2f s after the answer was seen)" % ended)


if __name__ == "__main__":
    main()
