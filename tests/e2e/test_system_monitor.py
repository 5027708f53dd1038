"""The system-monitor panel's build: its page polls the snapshot and the process list and gets this
machine's figures, then ends a real process tree, lowers a process's priority, lists the session's
windows and runs a command line."""
# panel: system-monitor
import json
import os
import pwd
import subprocess
import sys

sys.path.insert(0, os.path.join(os.environ["TAVRO_REPO"], "tests", "harness"))
import tavro_test as t  # noqa: E402

PAGE = os.path.join(t.REPO, "tests", "e2e", "pages", "system_monitor", "panel.html")


def meminfo(key):
    with open("/proc/meminfo") as f:
        for line in f:
            name, value = line.split(":", 1)
            if name == key:
                return int(value.split()[0]) * 1024
    raise AssertionError("no %s in /proc/meminfo" % key)


def logical_cpus():
    with open("/proc/stat") as f:
        return sum(1 for line in f if line.startswith("cpu") and not line.startswith("cpu "))


def own_user():
    try:
        return pwd.getpwuid(os.getuid()).pw_name
    except KeyError:
        return None


def gone(pid):
    try:
        with open("/proc/%d/stat" % pid) as f:
            state = f.read().rsplit(")", 1)[1].split()[0]
    except (FileNotFoundError, ProcessLookupError):
        return True
    return state in ("Z", "X")


def children_of(pid):
    return [child for child, _ in t.children(pid)]


assert os.path.basename(t.PROGRAM) == "tavro-system-monitor", t.PROGRAM
# A tree for the page to end, a process for it to lower, a command line for it to run.
victim = subprocess.Popen(["/bin/sh", "-c", "/bin/sleep 600 & wait"])
t.wait_until(lambda: len(children_of(victim.pid)) == 1, what="the victim's child")
victim_child = children_of(victim.pid)[0]
lowered = subprocess.Popen(["/bin/sleep", "600"])
ran = os.path.join(t.TEST_DIR, "tmp", "ran.txt")
actions = {"victim": victim.pid, "lower": lowered.pid,
           "command": "  printf '%%s|' one 'two words' > '%s.tmp' && mv '%s.tmp' '%s'  " % (ran, ran, ran)}
with open(PAGE, encoding="utf-8") as f:
    page = f.read().replace("/*ACTIONS*/null", json.dumps(actions))
t.control({"/app/system-monitor": {"body": page, "content_type": "text/html; charset=utf-8"}})
# No system bus: the services list is empty whatever the machine around the test runs.
no_bus = "unix:path=" + os.path.join(t.TEST_DIR, "tmp", "no-system-bus")
proc = t.start_program(env={"TAVRO_SHARED_SIGNIN": "0", "DBUS_SYSTEM_BUS_ADDRESS": no_bus})
rounds = t.wait_report("sysmon", count=3, timeout=120)

for r in rounds:
    assert r["snapshot"]["ok"], r
    assert r["processes"]["ok"], r
snap = rounds[0]["snapshot"]["value"]
assert snap["memory"]["total"] == meminfo("MemTotal"), snap["memory"]
assert snap["memory"]["swap_total"] == meminfo("SwapTotal"), snap["memory"]
assert snap["cpu"]["logical"] == logical_cpus() == len(snap["cpu"]["cores"]), snap["cpu"]
assert snap["os"]["name"] == "Linux" and snap["os"]["kernel"] == os.uname().release, snap["os"]
assert sorted(snap) == ["cpu", "disks", "load", "memory", "networks", "os", "processes", "temps"], sorted(snap)

# The snapshot counts the table as the previous process list left it.
for before, after in zip(rounds, rounds[1:]):
    assert after["snapshot"]["value"]["processes"] == len(before["processes"]["value"]["processes"]), (before, after)

listed = rounds[-1]["processes"]["value"]
assert listed["self"] == proc.pid, (listed["self"], proc.pid)
by_pid = {p["pid"]: p for p in listed["processes"]}
me = by_pid[proc.pid]
assert me["name"] == "tavro-system-monitor", me  # the kernel's name is cut at 15 bytes
assert me["exe"] == os.path.realpath(t.PROGRAM), me
assert t.PROGRAM in me["cmd"] or os.path.realpath(t.PROGRAM) in me["cmd"], me
assert me["user"] == own_user(), me
assert me["mem"] > 0 and me["status"] in ("running", "sleeping"), me
# The web processes started after setup: the process refresh reads no command line and no user.
children = [p for p in listed["processes"] if p["ppid"] == proc.pid]
assert children, listed["processes"]
for child in children:
    assert child["cmd"] == "" and child["user"] is None, child

done = t.wait_report("actions", timeout=120)[0]
assert done["kill"] == {"ok": True, "value": {"asked": 2, "ended": 2}}, done["kill"]
t.wait_until(lambda: victim.poll() is not None, what="the victim's end")
assert victim.returncode == -9, victim.returncode
t.wait_until(lambda: gone(victim_child), what="the victim's child's end")

assert done["priority"] == {"ok": True, "value": None}, done["priority"]
assert os.getpriority(os.PRIO_PROCESS, lowered.pid) == 10
lowered.kill()
lowered.wait()

assert done["run"] == {"ok": True, "value": None}, done["run"]
t.wait_until(lambda: os.path.exists(ran), what="the command line's file")
with open(ran) as f:
    assert f.read() == "one|two words|"

assert done["windows"]["ok"] and done["self"] == proc.pid, done
assert proc.pid in done["windows"]["value"]["pids"], done["windows"]
assert len(set(done["windows"]["value"]["pids"])) == len(done["windows"]["value"]["pids"]), done["windows"]
# Start-up items: an object for one, a list otherwise.
assert done["services"] == {"ok": True, "value": {"services": []}}, done["services"]
assert done["startup"]["ok"] and isinstance(done["startup"]["value"]["startup"], (list, dict)), done["startup"]

t.stop_program(proc)
