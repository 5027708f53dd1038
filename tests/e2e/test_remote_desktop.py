"""The remote-desktop panel's build: with a stand-in engine under "ProgramFiles" and a stand-in
"powershell", the panel page reads the engine's object with its forced members and sets a
password through the elevated run."""
# panel: remote-desktop
import os
import stat
import sys

sys.path.insert(0, os.path.join(os.environ["TAVRO_REPO"], "tests", "harness"))
import tavro_test as t  # noqa: E402

PAGE = os.path.join(t.REPO, "tests", "e2e", "pages", "remote", "panel.html")


def script(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write("#!/bin/sh\n" + text)
    os.chmod(path, stat.S_IRWXU)


assert os.path.basename(t.PROGRAM) == "tavro-remote-desktop", t.PROGRAM
program_files = os.path.join(t.TEST_DIR, "Program Files")
engine = os.path.join(program_files, "TavroRemoteDesktop", "TavroRemoteDesktop.exe")
script(engine, "printf 'engine 1.0\\n{\"service\": false, \"id\": \"42\", \"version\": 1}\\n'\n")
bin_dir = os.path.join(t.TEST_DIR, "standins")
recorded = os.path.join(t.TEST_DIR, "powershell.args")
script(os.path.join(bin_dir, "powershell"), "printf '%%s\\n' \"$@\" > '%s'\n" % recorded)

with open(PAGE, encoding="utf-8") as f:
    t.control({"/app/remote-desktop": {"body": f.read(), "content_type": "text/html; charset=utf-8"}})
proc = t.start_program(env={"TAVRO_SHARED_SIGNIN": "0", "ProgramFiles": program_files,
                            "PATH": bin_dir + ":" + os.environ.get("PATH", "")})
got = t.wait_report("remote", timeout=60)[0]
assert got["info"] == {"ok": True, "value": {"id": None, "installed": True, "service": False, "version": 1}}, got
assert got["password"] == {"ok": True, "value": None}, got
assert got["bad"] == {"ok": False, "error": "bad password"}, got
with open(recorded) as f:
    args = f.read().split("\n")
assert args[:3] == ["-NoProfile", "-NonInteractive", "-Command"], args
assert args[3] == ("Start-Process -FilePath '%s' -ArgumentList '--password','\"a long pass\"' -Verb RunAs "
                   "-WindowStyle Hidden -Wait" % engine), args
t.stop_program(proc)
print("ok")
