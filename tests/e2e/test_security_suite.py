"""The security-suite panel's page scans a tree holding the test file, quarantines the file,
lists the quarantine and restores the file after it was deleted; status counts the record."""
# panel: security-suite

import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import setup_helpers as h  # noqa: E402
from setup_helpers import t  # noqa: E402

# Put together here so no file of the repository starts with it.
EICAR = "X5O!P%@AP[4\\PZX54(P^)7CC)7}$" + "EICAR-STANDARD-ANTIVIRUS-TEST-FILE!$H+H*"
QUARANTINE = "/media/user/space/tavro_data/moved-aside/security-quarantine"


def page(**subst):
    with open(os.path.join(t.REPO, "tests", "e2e", "pages", "security_suite", "suite.html"), encoding="utf-8") as f:
        text = f.read()
    for k, v in subst.items():
        text = text.replace("@%s@" % k, json.dumps(v))
    return text


def main():
    tree = os.path.join(t.TEST_DIR, "scan-tree")
    infected = os.path.join(tree, "downloads", "sample.com")
    os.makedirs(os.path.dirname(infected))
    with open(infected, "w") as f:
        f.write(EICAR)
    with open(os.path.join(tree, "notes.txt"), "w") as f:
        f.write("nothing here\n")

    h.serve("/app/security-suite", page(TREE=tree, FILE=infected))
    h.start()

    scan = t.wait_report("scan", timeout=60)[0]
    assert scan == {"ok": True, "value": {
        "files": [{"path": infected, "signature": "EICAR-Test-File"}],
        "infected": 1, "mode": "custom", "root": tree, "scanned": 2}}, scan

    got = t.wait_report("quarantined", timeout=30)[0]
    record = {"name": "sample.com", "original": infected, "size": 68}
    assert got["quarantine"] == {"ok": True, "value": {"original": infected, "quarantined": "sample.com",
                                                       "size": 68}}, got
    assert got["list"] == {"ok": True, "value": {"items": [record]}}, got
    assert got["status"] == {"ok": True, "value": {"quarantine_count": 1, "rt_dirs": [], "rt_on": False,
                                                   "shield": []}}, got
    with open(os.path.join(QUARANTINE, "sample.com")) as f:
        assert f.read() == EICAR
    with open(infected) as f:
        assert f.read() == EICAR  # the file itself stays where it was

    os.remove(infected)
    t.http("POST", "/__report/go", "{}")
    back = t.wait_report("restored", timeout=30)[0]
    assert back["restore"] == {"ok": True, "value": {"restored": "sample.com", "to": infected}}, back
    assert back["list"] == {"ok": True, "value": {"items": []}}, back
    assert back["status"]["value"]["quarantine_count"] == 0, back
    with open(infected) as f:
        assert f.read() == EICAR
    assert os.path.exists(os.path.join(QUARANTINE, "sample.com"))
    print("ok")


if __name__ == "__main__":
    main()
