"""The frame of the catalog's install bridge: on the catalog window's path (and below it) one
"hello" at start and one per "hello" request from the window itself, posted to the document's
own origin; nothing for unknown ops, other senders, other markers, or on any other path."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import setup_helpers as h  # noqa: E402
from setup_helpers import t  # noqa: E402

PATHS = ["/app/dorvel-desktop", "/app/dorvel-desktop/store", "/app/dorvel-desktopx", "/app/pixel-atelier/dorvel"]


def main():
    text = h.page("dorvel.html", NEXT=PATHS)
    for path in PATHS:
        h.serve(path, text)
    h.start(["https://panel.tavro.test" + PATHS[0]])
    loads = t.wait_report("dorvel", len(PATHS), timeout=40)
    hello = {"data": {"tavroDorvelReply": 1, "op": "hello", "ok": True}, "origin": "https://panel.tavro.test", "own": True}
    # "installed" is served (no PowerShell here: an empty list).
    installed = {"data": {"tavroDorvelReply": 1, "op": "installed", "id": 1, "apps": []},
                 "origin": "https://panel.tavro.test", "own": True}
    got = {l["href"].replace("https://panel.tavro.test", ""): l["replies"] for l in loads}
    assert got == {
        PATHS[0]: [hello, hello, installed],
        PATHS[1]: [hello, hello, installed],
        PATHS[2]: [],
        PATHS[3]: [],
    }, got
    print("ok")


if __name__ == "__main__":
    main()
