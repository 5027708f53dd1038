"""An event payload nested deeper than the bridge reads is refused with the invalid-arguments text,
and the shell goes on answering."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import setup_helpers as h  # noqa: E402
from setup_helpers import t  # noqa: E402

TOO_DEEP = {"ok": False, "error": "invalid args for command `plugin:event|emit`: "
                                  "the arguments are nested deeper than 1024 levels"}


def main():
    proc = h.start(["https://panel.tavro.test/fw/bridge_depth.html"])
    got = t.wait_report("depth", timeout=60)[0]
    # The payload sits inside the arguments object: 1023 arrays make 1024 levels.
    assert got["40000"] == TOO_DEEP, got
    assert got["1024"] == TOO_DEEP, got
    assert got["1023"] == {"ok": True, "value": None}, got
    assert got["after"] == {"ok": True, "value": "1.0.0"}, got
    assert proc.poll() is None, "the shell ended"
    print("ok")


if __name__ == "__main__":
    main()
