"""The per-document key never reaches page code: a page that replaces the built-ins and DOM
functions a bridge might run while it dispatches, and listens on every element it gets hold of,
finds no key that native accepts, and its own calls and events still work."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import setup_helpers as h  # noqa: E402
from setup_helpers import t  # noqa: E402


def main():
    proc = h.start(["https://panel.tavro.test/fw/bridge_key.html"])
    got = t.wait_report("key", timeout=60)[0]
    version = {"ok": True, "value": "1.0.0"}
    assert got["results"] == [version, {"round": 0}, version, {"round": 1}, version, {"round": 2}, version], got
    assert got["hooked"], got
    assert got["candidates"] == 0 and got["accepted"] == 0, got
    assert proc.poll() is None, "the shell ended"
    print("ok")


if __name__ == "__main__":
    main()
