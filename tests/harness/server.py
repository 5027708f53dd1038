#!/usr/bin/python3
"""HTTPS test server for the end-to-end tests.

Serves the test pages, takes reports from them, and stands in for the platform's web
service with replies that a test can script. Listens on 127.0.0.1:443 and :8443.

  static files   GET any path under $TAVRO_TEST_PAGES (default tests/e2e/pages); "/app/..."
                 without a file serves app.html
  POST /__report/NAME   appends the body as one line to $TAVRO_TEST_DIR/reports/NAME.jsonl (204)
  GET  /__report/NAME   the lines so far as a JSON array
  POST /__control       {PATH: {"status", "body", "delay_ms", "stall_body_ms", "headers",
                        "content_type"} or null}: scripted replies, kept until changed; a reply
                        with "file" (a path, relative to $TAVRO_TEST_DIR) or "bytes" (N generated
                        bytes, byte i being i % 251) streams that content instead of "body",
                        chunked when "no_length" is true, pausing "pause_ms" once "pause_after"
                        bytes are out; each such reply's outcome (path, size, bytes sent, complete)
                        is appended to reports/streams.jsonl when it ends
  POST /__control/reset clears every scripted reply
  GET  /__hang          answers after 60 s
Every request outside "/__" is appended to $TAVRO_TEST_DIR/reports/requests.jsonl.
"""

import argparse
import json
import mimetypes
import os
import re
import secrets
import signal
import socket
import ssl
import string
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
TEST_DIR = os.environ.get("TAVRO_TEST_DIR") or os.getcwd()
REPORTS = os.path.join(TEST_DIR, "reports")
PAGES = os.path.realpath(os.path.join(REPO, os.environ.get("TAVRO_TEST_PAGES") or "tests/e2e/pages"))

TOKEN_CHARS = string.ascii_letters + string.digits + "+-./=_~"
TICKET_CHARS = string.ascii_letters + string.digits
REPORT_NAME = re.compile(r"^[A-Za-z0-9][A-Za-z0-9_.-]{0,99}$")
HANG_SECONDS = 60
# Streamed replies: written in pieces of this size; generated content repeats this pattern.
STREAM_PIECE = 1 << 20
PATTERN = bytes(range(251)) * 4180  # whole periods, a piece longer than STREAM_PIECE from any start

write_lock = threading.Lock()
scripts_lock = threading.Lock()
scripts = {}


def random_text(chars, n):
    return "".join(secrets.choice(chars) for _ in range(n))


def token():
    return random_text(TOKEN_CHARS, 32)


def append_line(name, line):
    os.makedirs(REPORTS, exist_ok=True)
    with write_lock, open(os.path.join(REPORTS, name + ".jsonl"), "a", encoding="utf-8") as f:
        f.write(line + "\n")
        f.flush()


def read_lines(name):
    try:
        with write_lock, open(os.path.join(REPORTS, name + ".jsonl"), encoding="utf-8") as f:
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


def session_page(req):
    params = dict(urllib.parse.parse_qsl(req["query"], keep_blank_values=True))
    append_line("session", json.dumps({"query": req["query"], "ticket": params.get("ticket"),
                                       "next": params.get("next")}))
    text = json.dumps(params).replace("<", "\\u003c")
    return ("<!doctype html><meta charset=utf-8><title>session</title>"
            "<p id=session>signed in</p><script>window.sessionQuery = %s;</script>" % text)


# The web service's default replies: (method, status, body maker).
DEFAULTS = {
    "/api/sso/ticket": ("POST", 200, lambda req: {"ticket": random_text(TICKET_CHARS, 24)}),
    "/api/sso/client-session": ("POST", 200, lambda req: {
        "user": {"id": "u1"}, "token": token(), "refreshToken": token()}),
    "/api/auth/refresh": ("POST", 200, lambda req: {"token": token(), "refreshToken": token()}),
    "/api/auth/logout": ("POST", 200, lambda req: {"ok": True}),
    "/api/sso/session": ("GET", 200, session_page),
}

EXTRA_TYPES = {".js": "text/javascript", ".mjs": "text/javascript", ".json": "application/json",
               ".woff2": "font/woff2", ".wasm": "application/wasm", ".svg": "image/svg+xml"}


def content_type_of(path):
    ext = os.path.splitext(path)[1].lower()
    ctype = EXTRA_TYPES.get(ext) or mimetypes.guess_type(path)[0] or "application/octet-stream"
    if ctype.startswith("text/") or ctype in ("application/json", "image/svg+xml"):
        ctype += "; charset=utf-8"
    return ctype


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "TavroTestServer/1"
    timeout = 120

    def setup(self):
        super().setup()
        # The TLS handshake runs here, in the connection's own thread.
        self.request.do_handshake()

    def log_message(self, fmt, *args):
        sys.stderr.write("%s :%d %s\n" % (time.strftime("%H:%M:%S"), self.server.server_port, fmt % args))

    def do_GET(self):
        self.route()

    do_POST = do_PUT = do_DELETE = do_PATCH = do_HEAD = do_OPTIONS = do_GET

    # --- plumbing ---------------------------------------------------------------------------

    def read_body(self):
        if "chunked" in (self.headers.get("Transfer-Encoding") or "").lower():
            data = b""
            while True:
                size = int(self.rfile.readline().split(b";")[0].strip() or b"0", 16)
                if size == 0:
                    while self.rfile.readline().strip():
                        pass
                    return data
                data += self.rfile.read(size)
                self.rfile.readline()
        length = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(length) if length > 0 else b""

    def reply(self, status, body=b"", ctype="text/plain; charset=utf-8", headers=None,
              delay_ms=0, stall_body_ms=0):
        if delay_ms:
            time.sleep(delay_ms / 1000)
        if isinstance(body, str):
            body = body.encode("utf-8")
        self.send_response(status)
        has_body = status not in (204, 304) and not (100 <= status < 200)
        if has_body:
            self.send_header("Content-Type", ctype)
            self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "no-store")
        for k, v in (headers or {}).items():
            self.send_header(k, str(v))
        self.end_headers()
        if stall_body_ms:
            self.wfile.flush()
            time.sleep(stall_body_ms / 1000)
        if has_body and self.command != "HEAD":
            self.wfile.write(body)
        self.wfile.flush()

    def reply_json(self, status, value, headers=None):
        self.reply(status, json.dumps(value), "application/json", headers)

    # --- routing ----------------------------------------------------------------------------

    def route(self):
        url = urllib.parse.urlsplit(self.path)
        path = url.path
        body = self.read_body()
        if path.startswith("/__"):
            return self.harness_route(path, body)
        text = body.decode("utf-8", "replace")
        try:
            parsed = json.loads(text) if text else None
        except ValueError:
            parsed = None
        req = {
            "time": time.time(),
            "method": self.command,
            "host": self.headers.get("Host", ""),
            "port": self.server.server_port,
            "path": path,
            "query": url.query,
            "params": dict(urllib.parse.parse_qsl(url.query, keep_blank_values=True)),
            "headers": {k.lower(): v for k, v in self.headers.items()},
            "body": text,
            "json": parsed,
        }
        append_line("requests", json.dumps(req))
        with scripts_lock:
            script = scripts.get(path)
        default = DEFAULTS.get(path)
        if script is not None:
            return self.scripted(req, script, default)
        if default is not None:
            if self.command != default[0]:
                return self.reply(405, "method not allowed\n", headers={"Allow": default[0]})
            return self.scripted(req, {}, default)
        return self.static(path)

    def scripted(self, req, script, default):
        if "file" in script or "bytes" in script:
            return self.stream(script)
        status = script.get("status", default[1] if default else 200)
        if "body" in script:
            body = script["body"]
        elif default:
            body = default[2](req)
        else:
            body = ""
        if isinstance(body, str):
            ctype = "text/html; charset=utf-8" if body.lstrip().startswith("<") else "text/plain; charset=utf-8"
        else:
            body, ctype = json.dumps(body), "application/json"
        ctype = script.get("content_type", ctype)
        self.reply(int(status), body, ctype, script.get("headers"),
                   int(script.get("delay_ms", 0)), int(script.get("stall_body_ms", 0)))

    def stream(self, script):
        """A large reply written in pieces: a file's content or generated bytes."""
        if "file" in script:
            path = os.path.join(TEST_DIR, script["file"])
            size = os.path.getsize(path)
            source = open(path, "rb")
            read = source.read
        else:
            size = int(script["bytes"])
            source = None
            state = {"at": 0}

            def read(n):
                start = state["at"] % 251
                piece = PATTERN[start:start + n]
                state["at"] += len(piece)
                return piece
        try:
            chunked = bool(script.get("no_length"))
            pause_after = script.get("pause_after")
            self.send_response(int(script.get("status", 200)))
            self.send_header("Content-Type", script.get("content_type", "application/octet-stream"))
            if chunked:
                self.send_header("Transfer-Encoding", "chunked")
            else:
                self.send_header("Content-Length", str(size))
            self.send_header("Cache-Control", "no-store")
            for k, v in (script.get("headers") or {}).items():
                self.send_header(k, str(v))
            self.end_headers()
            if self.command == "HEAD":
                return
            outcome = {"path": self.path, "size": size, "sent": 0, "complete": False}
            try:
                self._stream_body(script, read, size, chunked, pause_after, outcome)
            finally:
                append_line("streams", json.dumps(outcome))
        finally:
            if source:
                source.close()

    def _stream_body(self, script, read, size, chunked, pause_after, outcome):
        """Writes the body; `outcome` counts the bytes out and says whether all of them went."""
        sent = 0
        while sent < size:
            n = min(STREAM_PIECE, size - sent)
            if pause_after is not None and sent < pause_after:
                n = min(n, pause_after - sent)
            piece = read(n)
            if not piece:
                break
            if chunked:
                self.wfile.write(b"%x\r\n" % len(piece) + piece + b"\r\n")
            else:
                self.wfile.write(piece)
            sent += len(piece)
            outcome["sent"] = sent
            if pause_after is not None and sent == pause_after:
                self.wfile.flush()
                time.sleep(int(script.get("pause_ms", 0)) / 1000)
        if chunked:
            self.wfile.write(b"0\r\n\r\n")
        self.wfile.flush()
        outcome["complete"] = sent == size

    def harness_route(self, path, body):
        cors = {"Access-Control-Allow-Origin": "*"}
        if path.startswith("/__report/"):
            name = path[len("/__report/"):]
            if not REPORT_NAME.match(name):
                return self.reply(400, "bad report name\n", headers=cors)
            if self.command == "OPTIONS":
                return self.reply(204, headers=dict(cors, **{
                    "Access-Control-Allow-Methods": "POST, GET, OPTIONS",
                    "Access-Control-Allow-Headers": "*",
                    "Access-Control-Max-Age": "600"}))
            if self.command == "POST":
                line = body.decode("utf-8", "replace").replace("\r\n", " ").replace("\n", " ").replace("\r", " ")
                append_line(name, line)
                return self.reply(204, headers=cors)
            if self.command == "GET":
                return self.reply_json(200, read_lines(name), cors)
            return self.reply(405, "method not allowed\n", headers=cors)
        if path == "/__control" and self.command == "GET":
            with scripts_lock:
                return self.reply_json(200, scripts)
        if path == "/__control" and self.command == "POST":
            try:
                changes = json.loads(body.decode("utf-8"))
                if not isinstance(changes, dict) or not all(
                        isinstance(k, str) and k.startswith("/") and (v is None or isinstance(v, dict))
                        for k, v in changes.items()):
                    raise ValueError("expected {PATH: object or null}")
            except ValueError as e:
                return self.reply(400, "bad control: %s\n" % e)
            with scripts_lock:
                for k, v in changes.items():
                    if v is None:
                        scripts.pop(k, None)
                    else:
                        scripts[k] = v
            return self.reply_json(200, {"ok": True})
        if path == "/__control/reset" and self.command == "POST":
            with scripts_lock:
                scripts.clear()
            return self.reply_json(200, {"ok": True})
        if path == "/__hang":
            time.sleep(HANG_SECONDS)
            return self.reply(200, "late\n")
        return self.reply(404, "not found\n")

    def static(self, path):
        if self.command not in ("GET", "HEAD"):
            return self.reply(405, "method not allowed\n", headers={"Allow": "GET, HEAD"})
        rel = urllib.parse.unquote(path).lstrip("/")
        full = os.path.realpath(os.path.join(PAGES, rel))
        if full != PAGES and not full.startswith(PAGES + os.sep):
            return self.reply(404, "not found\n")
        if os.path.isdir(full):
            full = os.path.join(full, "index.html")
        if not os.path.isfile(full):
            app = os.path.join(PAGES, "app.html")
            if path.startswith("/app/") and os.path.isfile(app):
                full = app
            else:
                return self.reply(404, "not found\n")
        with open(full, "rb") as f:
            data = f.read()
        self.reply(200, data, content_type_of(full))


class Server(ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True
    request_queue_size = 128

    def handle_error(self, request, client_address):
        err = sys.exc_info()[1]
        if isinstance(err, (ConnectionError, ssl.SSLError, socket.timeout, TimeoutError)):
            return  # clients that leave, time out or refuse the certificate
        super().handle_error(request, client_address)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--cert", default=os.path.join(TEST_DIR, "certs", "server.pem"))
    ap.add_argument("--key", default=os.path.join(TEST_DIR, "certs", "server.key"))
    ap.add_argument("--address", default="127.0.0.1")
    ap.add_argument("--ports", default="443,8443")
    ap.add_argument("--ready-file")
    args = ap.parse_args()

    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.load_cert_chain(args.cert, args.key)
    ctx.set_alpn_protocols(["http/1.1"])
    os.makedirs(REPORTS, exist_ok=True)

    servers = []
    for port in (int(p) for p in args.ports.split(",")):
        srv = Server((args.address, port), Handler)
        srv.socket = ctx.wrap_socket(srv.socket, server_side=True, do_handshake_on_connect=False)
        servers.append(srv)
    for srv in servers:
        threading.Thread(target=srv.serve_forever, daemon=True).start()
    sys.stderr.write("serving %s on %s ports %s\n" % (PAGES, args.address, args.ports))
    sys.stderr.flush()
    if args.ready_file:
        with open(args.ready_file, "w") as f:
            f.write("%d\n" % os.getpid())

    stop = threading.Event()
    signal.signal(signal.SIGTERM, lambda *_: stop.set())
    signal.signal(signal.SIGINT, lambda *_: stop.set())
    stop.wait()


if __name__ == "__main__":
    main()
