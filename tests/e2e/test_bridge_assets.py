"""The application's assets answer only its own pages: a page of the panel host can neither read
the splash page nor show the icon, and cannot send the top frame to the asset page."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import setup_helpers as h  # noqa: E402
from setup_helpers import t  # noqa: E402


def main():
    probe = "https://panel.tavro.test/fw/asset_probe.html"
    proc = h.start([probe])
    got = t.wait_report("asset_probe", timeout=60)[0]
    assert got == {"fetch": "failed", "image": "failed"}, got
    nav = t.wait_report("asset_nav", timeout=30)
    assert nav[0] == "stayed " + probe, nav
    assert proc.poll() is None, "the shell ended"
    print("ok")


if __name__ == "__main__":
    main()
