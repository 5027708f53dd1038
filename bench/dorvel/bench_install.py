"""A 256 MiB installer through the catalog's install bridge next to curl -o of the same file from
the same local HTTPS test server, rounds alternated, with the page's own no-store download of the
file (fetch alone, the bridge's ceiling) beside them. Run under tests/harness/isolated --x11 --server
(see CMakeLists.txt); prints MB/s (10^6 bytes per second) per round and the medians."""

import json
import os
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.environ["TAVRO_REPO"], "tests", "harness"))
import tavro_test as t  # noqa: E402

SIZE = 256 << 20
ROUNDS = 5
PATH = "/files/bench-installer.AppImage"
TMP = os.path.join(t.TEST_DIR, "tmp")


def main():
    os.makedirs(TMP, exist_ok=True)
    # An AppImage stand-in that exits at once (its run is not what is measured), padded to SIZE.
    head = b"#!/bin/sh\nexit 0\n"
    with open(os.path.join(t.TEST_DIR, "installer.bin"), "wb") as f:
        f.write(head)
        f.truncate(SIZE)

    with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "bench.html"), encoding="utf-8") as f:
        page = (f.read().replace("@ROUNDS@", str(ROUNDS)).replace("@URL@", json.dumps(PATH))
                .replace("@SIZE@", str(SIZE)))
    t.control({PATH: {"file": "installer.bin"},
               "/app/dorvel-desktop": {"body": page, "content_type": "text/html; charset=utf-8"}})
    t.start_program([t.BASE + "/app/dorvel-desktop"],
                    env={"TAVRO_SHARED_SIGNIN": "0", "TMPDIR": TMP})

    bridge, page, curl = [], [], []
    out = os.path.join(TMP, "curl-out.exe")
    for i in range(ROUNDS):
        t.http("POST", "/__report/go-%d" % i, "{}")
        r = t.wait_report("bench-%d" % i, timeout=600)[0]
        if r["state"] != "installed":
            raise SystemExit("round %d: %s (%s)" % (i, r["state"], r["reason"]))
        bridge.append(SIZE / (r["written_ms"] / 1000) / 1e6)
        page.append(r["fetched"] / (r["fetch_ms"] / 1000) / 1e6)

        start = time.monotonic()
        subprocess.run(["curl", "-s", "-S", "-f", "-o", out, t.BASE + PATH], check=True, timeout=600)
        curl.append(SIZE / (time.monotonic() - start) / 1e6)
        if os.path.getsize(out) != SIZE:
            raise SystemExit("curl wrote %d bytes" % os.path.getsize(out))
        os.remove(out)
        print("round %d: bridge %.1f MB/s (to the last chunk written; %.0f ms to installed), page no-store fetch %.1f MB/s, "
              "curl %.1f MB/s; bridge/page %.2f, bridge/curl %.2f; a chunk's round trip %.1f ms (median), the page "
              "waited %.1f ms between an answer and the next chunk"
              % (i, bridge[-1], r["final_ms"], page[-1], curl[-1], bridge[-1] / page[-1], bridge[-1] / curl[-1],
                 r["rtt"], r["gap"]),
              flush=True)

    b, p, c = statistics.median(bridge), statistics.median(page), statistics.median(curl)
    pairs_page = statistics.median(x / y for x, y in zip(bridge, page))
    pairs_curl = statistics.median(x / y for x, y in zip(bridge, curl))
    print("median of %d rounds, 256 MiB: bridge %.1f MB/s, page no-store fetch %.1f MB/s, curl -o %.1f MB/s; "
          "per-round ratios: bridge/page %.2f, bridge/curl %.2f, page/curl %.2f"
          % (ROUNDS, b, p, c, pairs_page, pairs_curl, p / c))


if __name__ == "__main__":
    main()
