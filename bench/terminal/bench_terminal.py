"""cat of a 100 MB text file on a pseudo terminal, three ways in each round of one run: through
pty_spawn and the session's reader into "pty-data" events received by the terminal panel's page;
the same reader into a sink that only counts (terminal_pty_bench reader); and read(2) on the
pseudo terminal directly (terminal_pty_bench direct). Run under tests/harness/isolated --x11
--server (see CMakeLists.txt); prints MB/s of the file (10^6 bytes per second) and the read counts
per round, each round's page/direct ratio, and the median of those ratios (TAVRO_BENCH_ROUNDS
rounds, 20 unless set). Then the slow page: the page takes 1-5 ms over each event while `yes`
writes for 10 s; prints what the page took per second and the peak PSS of the shell and of its web
processes. The terminal turns each line feed into CR LF, so its output is one byte a line longer."""

import json
import os
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.environ["TAVRO_REPO"], "tests", "harness"))
import tavro_test as t  # noqa: E402

SIZE = 100 * 1000 * 1000
LINE = 100  # bytes a line, its line feed included
ROUNDS = int(os.environ.get("TAVRO_BENCH_ROUNDS", "20"))
SLOW_SECONDS = 10
PAGE = "/terminal/bench.html"
TOOL = os.environ["TAVRO_PTY_BENCH"]


def write_file(path):
    # Printable ASCII, so the page's text length is the byte count.
    alphabet = "".join(chr(c) for c in range(0x21, 0x7F))
    block = "".join((alphabet * 3)[i % 94:i % 94 + LINE - 1] + "\n" for i in range(1000)).encode()
    with open(path, "wb") as f:
        for _ in range(SIZE // len(block)):
            f.write(block)
    assert os.path.getsize(path) == SIZE


def tool(mode, program):
    out = subprocess.run([TOOL, mode, program], check=True, timeout=600, capture_output=True, text=True)
    return json.loads(out.stdout)


def main():
    tmp = os.path.join(t.TEST_DIR, "tmp")
    os.makedirs(tmp, exist_ok=True)
    data = os.path.join(tmp, "bench-100mb.txt")
    write_file(data)
    program = os.path.join(tmp, "bench-cat")
    with open(program, "w") as f:
        f.write("#!/bin/sh\nexec cat %s\n" % data)
    os.chmod(program, 0o755)
    expected = SIZE + SIZE // LINE

    with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "bench.html"), encoding="utf-8") as f:
        page = f.read()
    t.control({PAGE: {"body": page, "content_type": "text/html; charset=utf-8"}})
    proc = t.start_program([t.BASE + PAGE], env={"TAVRO_SHARED_SIGNIN": "0"})

    figures = {"page": [], "reader": [], "direct": []}
    ratios = []
    step = 0
    for i in range(ROUNDS):
        t.http("POST", "/__report/go-%d" % step, json.dumps({"program": program}))
        r = t.wait_report("bench-%d" % step, timeout=900)[0]
        step += 1
        if "ok" not in r["spawn"] or r["bytes"] != expected:
            raise SystemExit("round %d: the page got %r" % (i, r))
        figures["page"].append(SIZE / (r["ms"] / 1000) / 1e6)
        line = "round %d: page %.1f MB/s (%d events)" % (i, figures["page"][-1], r["events"])
        for mode in ("reader", "direct"):
            m = tool(mode, program)
            if m["bytes"] != expected:
                raise SystemExit("round %d: %s read %r" % (i, mode, m))
            figures[mode].append(SIZE / m["seconds"] / 1e6)
            line += ", %s %.1f MB/s (%d reads)" % (mode, figures[mode][-1], m["reads"])
        ratios.append(figures["page"][-1] / figures["direct"][-1])
        print(line + ", page/direct %.2f" % ratios[-1], flush=True)

    if ROUNDS:
        p, r, d = (statistics.median(figures[k]) for k in ("page", "reader", "direct"))
        print("median of %d rounds, 100 MB: page %.1f MB/s, reader alone %.1f MB/s, read(2) directly %.1f MB/s; "
              "page/direct per round: median %.2f (min %.2f, max %.2f), reader/direct %.2f"
              % (ROUNDS, p, r, d, statistics.median(ratios), min(ratios), max(ratios), r / d), flush=True)

    # The slow page under `yes`, with the memory of the shell and its web processes sampled.
    t.http("POST", "/__report/go-%d" % step, json.dumps({"program": "/usr/bin/yes", "slow": True, "stop_after": True}))
    peak_shell = peak_web = 0
    until = time.monotonic() + SLOW_SECONDS
    while time.monotonic() < until:
        time.sleep(0.5)  # the sampling period
        peak_shell = max(peak_shell, t.pss_kib(proc.pid))
        peak_web = max(peak_web, sum(t.pss_kib(w) for w in t.web_processes(proc.pid)))
    print("slow page (1-5 ms an event), yes for %d s: peak PSS: shell %.0f MB, web processes %.0f MB"
          % (SLOW_SECONDS, peak_shell / 1024, peak_web / 1024), flush=True)
    t.http("POST", "/__report/stop-%d" % step, "{}")
    r = t.wait_report("bench-%d" % step, timeout=300)[0]
    step += 1
    print("slow page: it took %.2f MB/s in %d events (%.0f bytes an event)"
          % (r["bytes"] / (r["ms"] / 1000) / 1e6, r["events"], r["bytes"] / max(r["events"], 1)), flush=True)
    t.http("POST", "/__report/go-%d" % step, json.dumps({"done": True}))


if __name__ == "__main__":
    main()
