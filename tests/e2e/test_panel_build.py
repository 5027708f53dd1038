"""Another panel's build: its program opens its own panel's start address in "main"."""
# panel: file-manager
import os
import sys

sys.path.insert(0, os.path.join(os.environ["TAVRO_REPO"], "tests", "harness"))
import tavro_test as t  # noqa: E402

assert os.path.basename(t.PROGRAM) == "tavro-file-manager", t.PROGRAM
proc = t.start_program(env={"TAVRO_SHARED_SIGNIN": "0"})
load = t.wait_report("app-load", timeout=60)
assert load[0]["location"] == t.BASE + "/app/file-manager?standalone=1&sv=1.0.0.2", load
assert load[0]["api"] is True, load
t.stop_program(proc)
