"""Text to speech from a page, spoken by the real speech-dispatcher (no audio device)."""
# isolated: --speech
import glob
import os
import re
import sys

sys.path.insert(0, os.path.join(os.environ["TAVRO_REPO"], "tests", "harness"))
import tavro_test as t  # noqa: E402

# The harness's configuration logs without message texts; this test reads them.
conf = os.path.join(os.environ["XDG_CONFIG_HOME"], "speech-dispatcher", "speechd.conf")
with open(conf) as f:
    text = f.read()
with open(conf, "w") as f:
    f.write(re.sub(r"(?m)^LogLevel .*$", "LogLevel 5", text))

proc = t.start_program([t.BASE + "/windows/tts.html"])
r = t.wait_report("tts", timeout=60)[0]
assert r["available"] == {"ok": True}, r
assert r["rateText"] == {"err": "invalid args `rate` for command `tts_speak`: "
                                "invalid type: string \"fast\", expected f32"}, r
assert r["blank"] == {"ok": None}, r
assert r["speak"] == {"ok": None}, r


def spoken():
    for path in glob.glob(os.path.join(t.LOGS, "speech-dispatcher*.log")):
        with open(path, encoding="utf-8", errors="replace") as f:
            if "-5 °C tavro e2e speech" in f.read():
                return True
    return False


# A text that begins with "-" reaches the speech server as text, not as an option.
t.wait_until(spoken, timeout=30, what="speech-dispatcher to receive the text")
t.stop_program(proc)
print("ok")
