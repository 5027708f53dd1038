"""Start-up: the first argument as start address, the two webview switches, the window title."""
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.environ["TAVRO_REPO"], "tests", "harness"))
import tavro_test as t  # noqa: E402

SWITCHES = ("WEBKIT_DISABLE_DMABUF_RENDERER", "WEBKIT_DISABLE_COMPOSITING_MODE")


def children_env(pid):
    """The environments of the program's descendants (its web processes among them)."""
    out = []
    for child, _ in t.children(pid):
        try:
            with open("/proc/%d/environ" % child, "rb") as f:
                pairs = [p.split(b"=", 1) for p in f.read().split(b"\0") if b"=" in p]
            out.append({k.decode(): v.decode(errors="replace") for k, v in pairs})
        except (OSError, IndexError, ValueError):
            pass
    return out


CLASS = '("io.tavro.desktop.pixel-atelier" "io.tavro.desktop.pixel-atelier")'


def window_tree():
    return subprocess.run(["xwininfo", "-root", "-tree"], capture_output=True, text=True, timeout=20).stdout


def window_named(name, timeout=40):
    """Waits for a top-level window with that title; windows carry the application's identifier
    as their class (name and class)."""
    line = '"%s": %s' % (name, CLASS)
    return t.wait_until(lambda: line in window_tree(), timeout=timeout, what="a window %s" % line)


def stop(proc):
    """Ends the program and waits until its windows are gone, so the next run's are not mistaken
    for them."""
    t.stop_program(proc)
    t.wait_until(lambda: CLASS not in window_tree(), timeout=30, what="the program's windows to go")


# The first argument on the panel host is opened as it is given; later arguments are not read.
given = t.BASE + "/windows/start.html?from=arg1"
proc = t.start_program([given, t.BASE + "/windows/start.html?from=arg2"],
                       env={"WEBKIT_DISABLE_DMABUF_RENDERER": "0", "WEBKIT_DISABLE_COMPOSITING_MODE": None,
                            "LANGUAGE": "fa_IR", "LANG": "en_US.UTF-8"})
start = t.wait_report("start", timeout=60)
assert [r["href"] for r in start] == [given], start
# A variable that was set keeps its value; an absent one becomes "1" for the processes started.
envs = t.wait_until(lambda: [e for e in children_env(proc.pid) if any(s in e for s in SWITCHES)],
                    timeout=30, what="a child process with the switches")
for env in envs:
    assert env.get("WEBKIT_DISABLE_DMABUF_RENDERER") == "0", env
    assert env.get("WEBKIT_DISABLE_COMPOSITING_MODE") == "1", env
window_named("کارگاه پیکسل")
stop(proc)

# Any other first argument leaves the panel start address; English outside Persian.
for arg in ("https://foreign.example.test/windows/start.html", "http://%s/windows/start.html" % t.PANEL_HOST,
            "https://sub.%s/windows/start.html" % t.PANEL_HOST, "--TAVRO-SIGNOUT"):
    before = len(t.requests_to("/app/pixel-atelier"))
    proc = t.start_program([arg], env={"LANGUAGE": None, "LC_ALL": "ar_SA.UTF-8",
                                       "WEBKIT_DISABLE_DMABUF_RENDERER": ""})
    loads = t.wait_until(lambda: t.requests_to("/app/pixel-atelier")[before:], timeout=60,
                         what="the panel start address")
    assert loads[0]["query"] == "standalone=1&sv=1.0.0.2", loads[0]
    envs = t.wait_until(lambda: [e for e in children_env(proc.pid) if any(s in e for s in SWITCHES)],
                        timeout=30, what="a child process with the switches")
    assert all(e.get("WEBKIT_DISABLE_DMABUF_RENDERER") == "" for e in envs), envs
    window_named("Pixel Atelier")
    stop(proc)

assert len(t.reports("start")) == 1, t.reports("start")

# A framework that cannot run the application ends the process with one line.
proc = t.start_program([], env={"DISPLAY": None, "WAYLAND_DISPLAY": None})
assert proc.wait(timeout=30) == 1, proc.returncode
log = t.read_log(proc)
assert log.startswith("error while running tavro desktop shell: ") and log.count("\n") == 1, log
print("ok")
