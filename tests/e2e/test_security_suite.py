"""The security-suite panel's page scans a tree holding the test file, quarantines the file,
lists the quarantine and restores the file after it was deleted; status counts the record. Then
it adds a firewall rule and lists the rules through an nft stand-in, and a path holding a NUL is
refused."""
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


RULESET = {"nftables": [
    {"metainfo": {"version": "1.0.6", "json_schema_version": 1}},
    {"rule": {"family": "inet", "table": "filter", "chain": "input", "handle": 4, "expr": [{"accept": None}]}},
    {"rule": {"family": "inet", "table": "tavro", "chain": "inbound", "handle": 2, "comment": "web in",
              "expr": [{"accept": None}]}},
]}


def nft_stand_in():
    """An nft that records its arguments and prints RULESET for a listing; answers the PATH."""
    folder = os.path.join(t.TEST_DIR, "nft-bin")
    os.makedirs(folder, exist_ok=True)
    script = os.path.join(folder, "nft")
    with open(script, "w") as f:
        f.write("#!/usr/bin/python3\nimport json, sys\n")
        f.write("open(%r, 'a').write(json.dumps(sys.argv[1:]) + '\\n')\n" % os.path.join(t.TEST_DIR, "nft.jsonl"))
        f.write("if sys.argv[1:] == ['-j', 'list', 'ruleset']:\n    print(json.dumps(%r))\n" % RULESET)
    os.chmod(script, 0o755)
    return folder + ":" + os.environ.get("PATH", "/usr/bin:/bin")


def main():
    tree = os.path.join(t.TEST_DIR, "scan-tree")
    infected = os.path.join(tree, "downloads", "sample.com")
    os.makedirs(os.path.dirname(infected))
    with open(infected, "w") as f:
        f.write(EICAR)
    with open(os.path.join(tree, "notes.txt"), "w") as f:
        f.write("nothing here\n")

    h.serve("/app/security-suite", page(TREE=tree, FILE=infected))
    h.start(env={"PATH": nft_stand_in()})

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

    fw = t.wait_report("firewall", timeout=30)[0]
    assert fw["set"] == {"ok": True, "value": {"action": "allow", "engine": "netsh", "set": "web in"}}, fw
    assert fw["rules"] == {"ok": True, "value": {"engine": "netsh", "rules": [
        {"name": "inet filter input handle 4"}, {"name": "web in"}]}}, fw
    assert fw["cut"] == {"ok": False, "error": "Invalid argument (os error 22)"}, fw
    calls = t._read_jsonl(os.path.join(t.TEST_DIR, "nft.jsonl"))
    assert len(calls) == 2 and calls[1] == ["-j", "list", "ruleset"], calls
    rule = json.loads(calls[0][1])["nftables"][2]["add"]["rule"]
    assert calls[0][0] == "-j" and rule["comment"] == "web in", calls
    assert rule["expr"][0]["match"]["right"] == 8080 and rule["expr"][1] == {"accept": None}, rule
    print("ok")


if __name__ == "__main__":
    main()
