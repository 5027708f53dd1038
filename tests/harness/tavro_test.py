"""Helpers for end-to-end tests run by tests/harness/isolated (python3 standard library only).

    sys.path.insert(0, os.path.join(os.environ["TAVRO_REPO"], "tests", "harness"))
    import tavro_test as t
"""

import atexit
import json
import os
import signal
import subprocess
import sys
import time
import urllib.error
import urllib.request

TEST_DIR = os.environ.get("TAVRO_TEST_DIR", "")
REPO = os.environ.get("TAVRO_REPO") or os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
PROGRAM = os.environ.get("TAVRO_PROGRAM", "")
PANEL_HOST = "panel.tavro.test"
BASE = "https://" + PANEL_HOST
START_URL = BASE + "/app/pixel-atelier?standalone=1&sv=1.0.0.2"

REPORTS = os.path.join(TEST_DIR, "reports")
LOGS = os.path.join(TEST_DIR, "logs")

_started = []


def _need_test_dir():
    if not TEST_DIR:
        raise RuntimeError("TAVRO_TEST_DIR is not set: run the test under tests/harness/isolated")


def _read_jsonl(path):
    try:
        with open(path, encoding="utf-8") as f:
            lines = f.read().split("\n")[:-1]
    except FileNotFoundError:
        return []
    out = []
    for line in lines:
        try:
            out.append(json.loads(line))
        except ValueError:
            out.append(line)
    return out


def wait_until(fn, timeout=20, interval=0.05, what="condition"):
    """Calls fn until it answers a true value, which is returned; fails after timeout seconds."""
    deadline = time.monotonic() + timeout
    while True:
        value = fn()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise AssertionError("timed out after %ss waiting for %s" % (timeout, what))
        time.sleep(interval)


# --- reports from pages and the server's request log -----------------------------------------

def reports(name):
    """The lines of reports/NAME.jsonl so far, each parsed as JSON (kept as text when it is not)."""
    _need_test_dir()
    return _read_jsonl(os.path.join(REPORTS, name + ".jsonl"))


def wait_report(name, count=1, timeout=60):
    """Waits until reports/NAME.jsonl holds at least count lines; answers all of them."""
    deadline = time.monotonic() + timeout
    while True:
        lines = reports(name)
        if len(lines) >= count:
            return lines
        if time.monotonic() >= deadline:
            raise AssertionError("timed out after %ss waiting for %d report(s) %r; have %r"
                                 % (timeout, count, name, lines))
        time.sleep(0.05)


def requests():
    """Every request the server logged outside "/__" (dicts: method, host, port, path, query,
    params, headers with lower-case names, body, json)."""
    return reports("requests")


def requests_to(path):
    return [r for r in requests() if r.get("path") == path]


# --- talking to the test server ----------------------------------------------------------------

def http(method, path, body=None, host=PANEL_HOST, port=443, headers=None, timeout=10):
    """One HTTPS request to the test server; answers (status, body bytes). Errors with a
    status are answers too; a failed connection raises."""
    data = None
    hdrs = dict(headers or {})
    if body is not None:
        data = body if isinstance(body, bytes) else (body.encode() if isinstance(body, str) else json.dumps(body).encode())
        if not isinstance(body, (bytes, str)):
            hdrs.setdefault("Content-Type", "application/json")
    url = "https://%s%s%s" % (host, "" if port == 443 else ":%d" % port, path)
    req = urllib.request.Request(url, data=data, method=method, headers=hdrs)
    try:
        with urllib.request.urlopen(req, timeout=timeout) as resp:
            return resp.status, resp.read()
    except urllib.error.HTTPError as e:
        return e.code, e.read()


def control(replies):
    """Scripts the server's replies: {PATH: {"status", "body", "delay_ms", "stall_body_ms",
    "headers", "content_type"} or None to drop}."""
    status, body = http("POST", "/__control", replies)
    if status != 200:
        raise AssertionError("control failed: %d %r" % (status, body))


def reset():
    status, body = http("POST", "/__control/reset", b"")
    if status != 200:
        raise AssertionError("reset failed: %d %r" % (status, body))


# --- the program under test --------------------------------------------------------------------

def start_program(args=(), env=None, program=None):
    """Starts the program (TAVRO_PROGRAM unless program is given, or args[0] when it is an
    absolute path of an executable) with args. env entries are laid over the current
    environment (None removes one). stdout and stderr go to files in logs/; the Popen has
    .log_path (stderr) and .out_path (stdout). Programs still running at exit are stopped."""
    _need_test_dir()
    args = list(args)
    if program is None:
        if args and os.path.isabs(args[0]) and os.access(args[0], os.X_OK):
            program, args = args[0], args[1:]
        else:
            program = PROGRAM
    if not program:
        raise RuntimeError("TAVRO_PROGRAM is not set")
    full_env = dict(os.environ)
    for k, v in (env or {}).items():
        if v is None:
            full_env.pop(k, None)
        else:
            full_env[k] = str(v)
    os.makedirs(LOGS, exist_ok=True)
    n = len(_started) + 1
    base = os.path.join(LOGS, "program-%d-%s" % (n, os.path.basename(program)))
    out = open(base + ".out", "wb")
    err = open(base + ".log", "wb")
    proc = subprocess.Popen([program] + args, env=full_env, stdin=subprocess.DEVNULL,
                            stdout=out, stderr=err, start_new_session=True)
    out.close()
    err.close()
    proc.log_path = base + ".log"
    proc.out_path = base + ".out"
    _started.append(proc)
    return proc


def read_log(proc):
    with open(proc.log_path, encoding="utf-8", errors="replace") as f:
        return f.read()


def read_out(proc):
    with open(proc.out_path, encoding="utf-8", errors="replace") as f:
        return f.read()


def wait_log(proc, text, timeout=60):
    """Waits until text appears in the program's stderr; answers the log. Fails early when
    the program ends without writing it."""
    deadline = time.monotonic() + timeout
    while True:
        log = read_log(proc)
        if text in log:
            return log
        ended = proc.poll() is not None
        if ended:
            log = read_log(proc)
            if text in log:
                return log
        if ended or time.monotonic() >= deadline:
            why = "ended with %s" % proc.returncode if ended else "timed out after %ss" % timeout
            raise AssertionError("%r not in the program's log (%s); log tail:\n%s"
                                 % (text, why, log[-3000:]))
        time.sleep(0.05)


def stop_program(proc, timeout=5):
    """Ends the program (SIGTERM, then SIGKILL) with its process group; answers its exit code."""
    if proc.poll() is None:
        for sig, wait in ((signal.SIGTERM, timeout), (signal.SIGKILL, 5)):
            try:
                os.killpg(proc.pid, sig)
            except ProcessLookupError:
                pass
            try:
                proc.wait(wait)
                break
            except subprocess.TimeoutExpired:
                continue
    try:
        os.killpg(proc.pid, signal.SIGKILL)  # helpers it left behind
    except (ProcessLookupError, PermissionError):
        pass
    return proc.returncode


def _excepthook(kind, value, tb):
    # A failing test shows what the programs it started wrote.
    sys.__excepthook__(kind, value, tb)
    for proc in _started:
        try:
            tail = read_log(proc)[-4000:]
        except OSError:
            continue
        sys.stderr.write("--- %s (exit %s), end of stderr ---\n%s\n" % (proc.log_path, proc.poll(), tail))


sys.excepthook = _excepthook


@atexit.register
def _stop_started():
    for proc in _started:
        stop_program(proc, timeout=2)


# --- screen ------------------------------------------------------------------------------------


def pss_kib(pid):
    """The process's proportional set size in KiB; 0 for a process that has ended."""
    try:
        with open("/proc/%d/smaps_rollup" % pid) as fh:
            for line in fh:
                if line.startswith("Pss:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def children(parent):
    """The (id, name) of each process whose parent is `parent`."""
    found = []
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % name) as fh:
                stat = fh.read()
        except OSError:
            continue
        comm = stat[stat.index("(") + 1:stat.rindex(")")]
        if int(stat[stat.rindex(")") + 2:].split()[1]) == parent:
            found.append((int(name), comm))
    return found


def web_processes(parent):
    """The ids of the web processes the program `parent` started."""
    return [pid for pid, comm in children(parent) if comm.startswith("WebKitWebProces")]


def screenshot(path):
    """Saves the whole screen as an image (ImageMagick's import)."""
    subprocess.run(["import", "-window", "root", path], check=True, timeout=30,
                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    return path
