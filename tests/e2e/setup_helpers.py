"""Shared pieces of the setup, splash, init-script and offline-page tests: the program with shared
sign-in off, a stand-in "reg", scripted pages, X11 window facts and screen pixels."""

import json
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.environ.get("TAVRO_REPO", os.path.dirname(__file__) + "/../.."), "tests", "harness"))
import tavro_test as t  # noqa: E402

PAGES = os.path.join(t.REPO, "tests", "e2e", "pages", "setup")
SHOTS = os.path.join(t.TEST_DIR, "shots") if t.TEST_DIR else ""


def page(name, raw=None, **subst):
    """The text of pages/setup/NAME with each @KEY@ replaced by the JSON of its value (by the
    text itself for the keys of raw)."""
    with open(os.path.join(PAGES, name), encoding="utf-8") as f:
        text = f.read()
    for k, v in subst.items():
        text = text.replace("@%s@" % k, json.dumps(v))
    for k, v in (raw or {}).items():
        text = text.replace("@%s@" % k, v)
    return text


def serve(path, text):
    """The test server answers PATH (any query) with the HTML text."""
    t.control({path: {"body": text, "content_type": "text/html; charset=utf-8"}})


def reg_stand_in(value):
    """A folder holding a "reg" that prints a "reg query" answer with VALUE (None: nothing) and
    records its arguments in reg-args.jsonl; answers the PATH to run the program with."""
    folder = os.path.join(t.TEST_DIR, "reg-bin")
    os.makedirs(folder, exist_ok=True)
    script = os.path.join(folder, "reg")
    record = os.path.join(t.TEST_DIR, "reg-args.jsonl")
    with open(script, "w") as f:
        f.write("#!/usr/bin/python3\nimport json, sys\n")
        f.write("open(%r, 'a').write(json.dumps(sys.argv[1:]) + '\\n')\n" % record)
        if value is not None:
            f.write("print('\\r\\n' + sys.argv[2] + '\\r\\n    Installer Language    REG_SZ    %s\\r\\n')\n" % value)
        f.write("sys.exit(0 if %r else 1)\n" % (value is not None))
    os.chmod(script, 0o755)
    return folder + ":" + os.environ.get("PATH", "/usr/bin:/bin")


def reg_calls():
    return t._read_jsonl(os.path.join(t.TEST_DIR, "reg-args.jsonl"))


def start(args=(), env=None):
    """The program with shared sign-in off and no "reg" unless env brings one."""
    full = {"TAVRO_SHARED_SIGNIN": "0"}
    full.update(env or {})
    return t.start_program(list(args), env=full)


# --- X11 -----------------------------------------------------------------------------------------

def _run(args):
    return subprocess.run(args, capture_output=True, text=True, timeout=20).stdout


def windows(proc):
    """The program's top-level X windows: id, x, y, width, height, viewable, name, states, motif,
    frame (openbox's frame extents)."""
    out = []
    for wid in _run(["xdotool", "search", "--pid", str(proc.pid)]).split():
        info = _run(["xwininfo", "-id", wid])
        if "Absolute upper-left X" not in info:
            continue
        facts = {}
        for line in info.splitlines():
            key, _, value = line.strip().partition(":")
            facts[key] = value.strip()
        props = _run(["xprop", "-id", wid, "_NET_WM_STATE", "WM_NAME", "_MOTIF_WM_HINTS", "_NET_FRAME_EXTENTS"])
        states, name, motif, frame = [], None, None, None
        for line in props.splitlines():
            if line.startswith("_NET_WM_STATE(ATOM)"):
                states = [s.strip() for s in line.split("=", 1)[1].split(",")]
            elif line.startswith("WM_NAME"):
                name = json.loads(line.split("=", 1)[1].strip())
            elif line.startswith("_MOTIF_WM_HINTS("):
                motif = [int(v, 16) for v in line.split("=", 1)[1].split(",")]
            elif line.startswith("_NET_FRAME_EXTENTS("):
                frame = [int(v) for v in line.split("=", 1)[1].split(",")]
        out.append({
            "id": int(wid), "x": int(facts["Absolute upper-left X"]), "y": int(facts["Absolute upper-left Y"]),
            "width": int(facts["Width"]), "height": int(facts["Height"]),
            "viewable": facts.get("Map State") == "IsViewable",
            "name": name, "states": states, "motif": motif, "frame": frame,
        })
    return out


def viewable(proc):
    # GTK's own 10x10 client-leader window is never mapped.
    return [w for w in windows(proc) if w["viewable"]]


def splash_of(proc):
    found = [w for w in viewable(proc) if (w["width"], w["height"]) == (640, 400)]
    return found[0] if found else None


def main_of(proc):
    found = [w for w in viewable(proc) if w["width"] > 640]
    return found[0] if found else None


def active_window():
    line = _run(["xprop", "-root", "_NET_ACTIVE_WINDOW"])
    try:
        return int(line.split("#", 1)[1].strip().split(",")[0], 16)
    except (IndexError, ValueError):
        return None


def activate(window_id, timeout=60):
    """Asks the window manager to give the window the focus and waits until it has it (the request
    is sent again now and then, in case a busy window manager let it go)."""
    asked = [0.0]

    def focused():
        if active_window() == window_id:
            return True
        if time.monotonic() - asked[0] >= 3:
            subprocess.run(["xdotool", "windowactivate", str(window_id)], capture_output=True, timeout=20)
            asked[0] = time.monotonic()
        return False
    return wait(focused, timeout, "the focus on window %d" % window_id)


def key(*keys):
    subprocess.run(["xdotool", "key", "--delay", "80"] + list(keys), check=True, timeout=20)


# --- screen --------------------------------------------------------------------------------------

def shot(name):
    """A screenshot saved as shots/NAME.png (kept with the run folder) for looking at."""
    os.makedirs(SHOTS, exist_ok=True)
    return t.screenshot(os.path.join(SHOTS, name + ".png"))


def pixels(path, x, y, w, h):
    """RGB bytes of a region of an image (ImageMagick)."""
    return subprocess.run(["convert", path, "-crop", "%dx%d+%d+%d" % (w, h, x, y), "+repage", "-depth", "8", "rgb:-"],
                          capture_output=True, check=True, timeout=30).stdout


def share_differing(a, b):
    """The share of pixels that differ between two RGB regions of one size."""
    n = len(a) // 3
    diff = sum(1 for i in range(0, len(a), 3) if a[i:i + 3] != b[i:i + 3])
    return diff / max(n, 1)


def splash_log_ms(log):
    """(milliseconds, reason) of the splash closer's line."""
    line = [l for l in log.splitlines() if l.startswith("splash: closed after ")][0]
    ms, reason = line[len("splash: closed after "):].split(" ms (", 1)
    return int(ms), reason.rstrip(")")


def wait(fn, timeout=20, what="condition"):
    return t.wait_until(fn, timeout=timeout, what=what)


def now():
    return time.monotonic()
