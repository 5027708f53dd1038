"""The file-manager panel's build: its page lists a real folder, shows a picture of it and sends a
file to the Trash. The folder and the program's HOME lie on the build's disk, since GIO cannot
trash on tmpfs."""
# panel: file-manager
import base64
import os
import shutil
import struct
import sys
import tempfile
import urllib.parse
import zlib

sys.path.insert(0, os.path.join(os.environ["TAVRO_REPO"], "tests", "harness"))
import tavro_test as t  # noqa: E402

assert os.path.basename(t.PROGRAM) == "tavro-file-manager", t.PROGRAM


def png(width, height):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    rows = b"".join(b"\0" + b"\xff\x00\x00" * width for _ in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


scratch = tempfile.mkdtemp(prefix="e2e-fm-", dir=os.path.dirname(os.path.realpath(t.PROGRAM)))
try:
    home = os.path.join(scratch, "home")
    data_home = os.path.join(home, ".local", "share")
    os.makedirs(data_home)
    folder = os.path.join(home, "work")
    os.makedirs(os.path.join(folder, "Zeta"))
    os.makedirs(os.path.join(folder, "alpha"))
    picture = png(3, 2)
    for name, body in (("pic.png", picture), ("old.txt", b"old"), ("b.txt", b"b")):
        with open(os.path.join(folder, name), "wb") as f:
            f.write(body)

    page = t.BASE + "/file_manager/panel.html?dir=" + urllib.parse.quote(folder, safe="")
    proc = t.start_program([page], env={"TAVRO_SHARED_SIGNIN": "0", "HOME": home, "XDG_DATA_HOME": data_home})
    r = t.wait_report("file-manager", timeout=150)[0]

    names = [e["name"] for e in r["list"]["ok"]["entries"]]
    assert names == ["alpha", "Zeta", "b.txt", "old.txt", "pic.png"], r["list"]
    assert r["list"]["ok"]["path"] == folder and r["list"]["ok"]["parent"] == home, r["list"]
    assert r["preview"] == {"ok": {"data": base64.b64encode(picture).decode(), "kind": "media",
                                   "mime": "image/png"}}, r["preview"]
    assert r["image"] == {"width": 3, "height": 2}, r.get("image")
    assert r["trash"] == {"ok": {"done": 1}}, r["trash"]
    assert [e["name"] for e in r["after"]["ok"]["entries"]] == ["alpha", "Zeta", "b.txt", "pic.png"], r["after"]
    trash = os.path.join(data_home, "Trash")
    with open(os.path.join(trash, "files", "old.txt"), "rb") as f:
        assert f.read() == b"old"
    with open(os.path.join(trash, "info", "old.txt.trashinfo"), encoding="utf-8") as f:
        info = f.read()
    assert "Path=" + urllib.parse.quote(os.path.join(folder, "old.txt")) in info, info
    t.stop_program(proc)
finally:
    shutil.rmtree(scratch, ignore_errors=True)
print("ok")
