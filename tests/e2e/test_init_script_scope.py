"""The launcher scope guard in the real main window: bounces back from the launcher's entry pages,
the limit of three within 15 s and its restart, pages it leaves alone, the "tvb" count when the
session record is unusable, history entries replaced, nothing in a sub-frame, and its published
target function over a table of cases."""

import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import setup_helpers as h  # noqa: E402
from setup_helpers import t  # noqa: E402

O = "https://panel.tavro.test"
S = t.START_URL

PLAN = [
    {"go": "/", "record": None},           # 0 at S
    {"go": "/index.html"},                 # 1 bounced back to S
    {"go": "/home"},                       # 2 bounced back to S
    {"go": "/index.htm"},                  # 3 bounced back to S (third bounce)
    {"go": "/app/other"},                  # 4 stays at /index.htm: a fourth bounce does not happen
    {"go": "/", "wait": 15500},            # 5 stays at /app/other (entry-page referrer, limit)
    {"go": "/?next=/x"},                   # 6 after 15 s of quiet: bounced again, count 1
    {"go": "/app/pixel-atelier/deep"},     # 7 stays: a kept parameter
    {"go": "/app/framed"},                 # 8 stays: below the own panel path
    {"go": "/", "record": "{bad"},         # 9 stays; its frame at "/" is never bounced
    {"go": "/?tvb=1"},                     # 10 unusable record: S with tvb=1
    {"go": "/?tvb=2"},                     # 11 S with tvb=2
    {"go": "/app/pixel-atelier/table"},    # 12 stays at /?tvb=2
]

EXPECTED = [
    (S, None), (S, 1), (S, 2), (S, 3), (O + "/index.htm", 3), (O + "/app/other", 3), (S, 1),
    (O + "/?next=/x", 1), (O + "/app/pixel-atelier/deep", 1), (O + "/app/framed", 1),
    (S + "&tvb=1", "{bad"), (S + "&tvb=2", "{bad"), (O + "/?tvb=2", "{bad"),
]

CASES = [
    [S, O + "/", "", S],
    [S, O, "", S],
    [S, O + "/index.html", "", S],
    [S, O + "/index.htm?x=1#f", "", S],
    [S, O + "/home", "", S],
    [S, O + "/?tvb=1", "", S],
    [S, O + "/home/", "", ""],
    [S, O + "/Home", "", ""],
    [S, O + "/index.php", "", ""],
    [S, O + "/app/pixel-atelier", "", ""],
    [S, O + "/app/pixel-atelier/x/y", "", ""],
    [S, O + "/app/pixel-atelier-2", "", ""],
    [S, O + "/app/pixel-atelier-2", O + "/", S],
    [S, O + "/app/other", O + "/home", S],
    [S, O + "/app/other", O + "/app/x", ""],
    [S, O + "/app/other", "https://sub.tavro.test/", ""],
    [S, O + "/app/other", "not an address", ""],
    [S, "https://panel.tavro.test:8443/", "", ""],
    [S, "http://panel.tavro.test/", "", ""],
    [S, "https://sub.tavro.test/", "", ""],
    [S, "not an address", "", ""],
    ["not an address", O + "/", "", ""],
    ["https://panel.tavro.test/app/browser?x=1", O + "/", "", ""],
    ["https://panel.tavro.test/app/browser/inner", O + "/", "", ""],
    ["https://panel.tavro.test/start", O + "/", "", ""],
    ["https://panel.tavro.test/app/", O + "/", "", ""],
    ["https://panel.tavro.test/app//x", O + "/", "", ""],
    ["HTTPS://PANEL.TAVRO.TEST/app/pixel-atelier?standalone=1", O + "/", "",
     "https://panel.tavro.test/app/pixel-atelier?standalone=1"],
    ["https://panel.tavro.test:443/app/x", O + "/", "", "https://panel.tavro.test/app/x"],
] + [[S, O + "/?" + k + "=", "", ""] for k in
     ("auth", "next", "redirect", "share", "tavro_sso", "signin", "login", "ticket")]


def record_count(text):
    if text is None or text == "{bad":
        return text
    return json.loads(text)["n"]


def main():
    scope = h.page("scope.html", PLAN=PLAN, raw={"FRAME": ""})
    for path in ("/app/pixel-atelier", "/", "/index.html", "/index.htm", "/home", "/app/other",
                 "/app/pixel-atelier/deep"):
        h.serve(path, scope)
    h.serve("/app/framed", h.page("scope.html", PLAN=PLAN, raw={"FRAME": '<iframe src="/"></iframe>'}))
    h.serve("/app/pixel-atelier/table",
            h.page("scope_table.html", CASES=[c[:3] for c in CASES], NEXT="https://panel.tavro.test:8443/"))

    h.start()
    loads = t.wait_report("scope", len(EXPECTED) + 1, timeout=90)
    got = [(l["href"], record_count(l["record"])) for l in loads[:len(EXPECTED)]]
    assert got == EXPECTED, "\n".join("%r" % (g,) for g in got)
    assert [l["step"] for l in loads[:len(EXPECTED)]] == list(range(len(EXPECTED))), loads
    # Each bounce replaced the entry it left: one new history entry per page the plan went to.
    histories = [l["history"] for l in loads[:len(EXPECTED)]]
    assert histories == list(range(1, len(EXPECTED) + 1)), histories
    assert all(l["guard"] and l["desktop"] for l in loads), loads

    # Another port is another origin: left alone.
    assert loads[len(EXPECTED)]["href"] == "https://panel.tavro.test:8443/", loads[-1]

    frame = t.wait_report("scope-frame")[0]
    assert frame["href"] == O + "/" and not frame["guard"] and not frame["desktop"], frame

    table = t.wait_report("scope-table")[0]
    assert table["kind"] == "function", table
    wrong = [(c, a) for c, a in zip(CASES, table["answers"]) if a != c[3]]
    assert not wrong, "\n".join("%r -> %r" % w for w in wrong)
    print("ok")


if __name__ == "__main__":
    main()
