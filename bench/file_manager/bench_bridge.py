"""fm_list of a 100,000-entry folder and fm_preview of a 12 MiB picture as the file-manager
panel's page waits for them (from the call to the value in hand, through the page bridge), next
to the tools doing the same work, alternated round by round in one run:
  fm_list     vs  find DIR -mindepth 1 -maxdepth 1 -printf '%f %s %T@ %m %y\\n' | sort -f
  fm_preview  vs  base64 -w0 FILE
Run under tests/harness/isolated --x11 --server (see CMakeLists.txt); prints each round and the
medians with their ratios (the page's / the tool's)."""

import json
import os
import random
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.environ["TAVRO_REPO"], "tests", "harness"))
import tavro_test as t  # noqa: E402

ROUNDS = int(os.environ.get("TAVRO_BENCH_ROUNDS", "7"))
ENTRIES = 100000
MEDIA = 12582912
PAGE = "/file_manager/bench.html"


def tool(script):
    start = time.monotonic()
    subprocess.run(["sh", "-c", script], check=True, stdout=subprocess.DEVNULL, timeout=600)
    return (time.monotonic() - start) * 1000


def main():
    # On the build's disk beside the program, like the bodies' own bench, not on a tmpfs.
    tmp = os.path.join(os.path.dirname(os.path.realpath(t.PROGRAM)), "fm-bridge-bench")
    folder = os.path.join(tmp, "list-100k")
    if not os.path.exists(folder + ".done"):
        os.makedirs(folder, exist_ok=True)
        for i in range(ENTRIES):
            with open(os.path.join(folder, "Entry-%d.dat" % i), "wb") as f:
                f.write(b"x" * (i % 13))
        open(folder + ".done", "w").close()
    picture = os.path.join(tmp, "media-12MiB.png")
    if not os.path.exists(picture) or os.path.getsize(picture) != MEDIA:
        with open(picture, "wb") as f:
            f.write(random.Random(7).randbytes(MEDIA))

    with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "bench.html"), encoding="utf-8") as f:
        page = (f.read().replace("@ROUNDS@", str(ROUNDS)).replace("@FOLDER@", json.dumps(folder))
                .replace("@PICTURE@", json.dumps(picture)))
    t.control({PAGE: {"body": page, "content_type": "text/html; charset=utf-8"}})
    t.start_program([t.BASE + PAGE], env={"TAVRO_SHARED_SIGNIN": "0"})

    find = "find '%s' -mindepth 1 -maxdepth 1 -printf '%%f %%s %%T@ %%m %%y\\n' | sort -f" % folder
    b64 = "base64 -w0 '%s'" % picture
    tool(find)
    tool(b64)
    rows = {"list": [], "find": [], "preview": [], "base64": []}
    for i in range(ROUNDS):
        t.http("POST", "/__report/go-%d" % i, "{}")
        r = t.wait_report("bench-%d" % i, timeout=600)[0]
        if r["list"].get("entries") != ENTRIES or r["preview"].get("data") != (MEDIA + 2) // 3 * 4:
            raise SystemExit("round %d: the page got %r" % (i, r))
        rows["list"].append(r["list"]["ms"])
        rows["preview"].append(r["preview"]["ms"])
        rows["find"].append(tool(find))
        rows["base64"].append(tool(b64))
        print("round %d: fm_list %.1f ms, find|sort %.1f ms (%.2fx); fm_preview %.1f ms, base64 -w0 %.1f ms (%.2fx)"
              % (i, rows["list"][-1], rows["find"][-1], rows["list"][-1] / rows["find"][-1],
                 rows["preview"][-1], rows["base64"][-1], rows["preview"][-1] / rows["base64"][-1]), flush=True)
    m = {k: statistics.median(v) for k, v in rows.items()}
    print("medians of %d rounds through the page bridge: fm_list %.1f ms vs find|sort %.1f ms: %.2fx; "
          "fm_preview %.1f ms vs base64 -w0 %.1f ms: %.2fx"
          % (ROUNDS, m["list"], m["find"], m["list"] / m["find"], m["preview"], m["base64"],
             m["preview"] / m["base64"]))


if __name__ == "__main__":
    main()
