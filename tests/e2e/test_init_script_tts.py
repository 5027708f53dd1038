"""The speech bridge of the shared script in the real main window, against the page API's own stub
(weft.mocks): which messages reach tts_available / tts_speak / tts_stop and with what, the probe
once per document, pings while it is pending, trusted and untrusted frame origins."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import setup_helpers as h  # noqa: E402
from setup_helpers import t  # noqa: E402


def spoken(text, lang="fa-IR", rate=1):
    return {"cmd": "tts_speak", "args": {"text": text, "lang": lang, "rate": rate}}


def main():
    h.start(["https://panel.tavro.test/setup/tts.html?mode=yes"])
    runs = {r["mode"]: r for r in t.wait_report("tts", 3, timeout=60)}

    yes = runs["yes"]
    assert yes["beforeProbe"] == 0, yes  # a stop before anything calls nothing
    assert yes["pongsAfterFirst"] == 1 and yes["pongs"] == 2, yes
    calls = yes["calls"]
    assert calls[0] == {"cmd": "tts_available", "args": {}}, calls
    assert [c["cmd"] for c in calls].count("tts_available") == 1, calls
    frame_calls = calls[1:yes["framesDone"]]
    assert frame_calls == [spoken("from sub.tavro.test")], frame_calls
    assert calls[yes["framesDone"]:] == [
        spoken("hello"),
        spoken("hi", "en-US", 2),
        spoken("rate"), spoken("rate"), spoken("rate"), spoken("rate"), spoken("rate", rate=0.5), spoken("rate"),
        spoken("x" * 400),
        spoken("y" * 400),
        spoken("z" * 399),
        spoken("lang"),
        spoken("lang", ""),
        {"cmd": "tts_stop", "args": {}},
    ], calls[yes["framesDone"]:]

    frames = {f["host"]: f["pong"] for f in t.wait_report("tts-frame", 2)}
    assert frames == {"foreign.example.test": False, "sub.tavro.test": True}, frames

    # Without native speech the bridge stays silent: no pong, no speech, no stop, one probe.
    for mode in ("no", "throw"):
        run = runs[mode]
        assert run["pongsAfterFirst"] == 0 and run["pongs"] == 0, run
        assert run["calls"] == [{"cmd": "tts_available", "args": {}}], run
    print("ok")


if __name__ == "__main__":
    main()
