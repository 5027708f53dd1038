"""The system-monitor panel's build: its page polls the snapshot and the process list and gets this
machine's figures."""
# panel: system-monitor
import os
import pwd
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


assert os.path.basename(t.PROGRAM) == "tavro-system-monitor", t.PROGRAM
with open(PAGE, encoding="utf-8") as f:
    t.control({"/app/system-monitor": {"body": f.read(), "content_type": "text/html; charset=utf-8"}})
proc = t.start_program(env={"TAVRO_SHARED_SIGNIN": "0"})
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

t.stop_program(proc)
