// The shell's page side: runs at document start in every document of a shell window, before
// the page's own scripts. Four sections, each in a scope of its own; none lets an error (or an
// unhandled rejection) reach the page.
(function () {
  "use strict";
  try {
    var W = window;
    // Taken now, before any page script can replace them.
    var P = W.Promise;
    var fetchc = W.fetch;
    var btoac = W.btoa;
    var Abortc = W.AbortController;
    var URLc = W.URL;
    var JSONc = W.JSON;
    var now = Date.now;
    var later = W.setTimeout;
    var nextFrame = W.requestAnimationFrame;
    var noop = function () {};

    var MAKER_DOMAIN = "@TAVRO_MAKER_DOMAIN@";
    var PAGE_API = "@WEFT_PAGE_API@"; // the framework's page API object
    var BRIDGE = "@WEFT_BRIDGE@"; // the framework's internal page bridge

    function parseUrl(text) {
      try {
        return new URLc(text);
      } catch (e) {
        return null;
      }
    }

    // Swallows a rejection so that it never shows up as the page's unhandled rejection.
    function quiet(p) {
      try {
        if (p && typeof p.then === "function") p.then(noop, noop);
      } catch (e) {}
    }

    function isTop() {
      try {
        return W.self === W.top;
      } catch (e) {
        return false;
      }
    }

    // 1. Desktop and text-to-speech bridge.
    (function () {
      try {
        if (W.__TAVRO_DESKTOP_BRIDGE_INSTALLED__ === true) return;
        W.__TAVRO_DESKTOP_BRIDGE_INSTALLED__ = true;
        W.__TAVRO_DESKTOP__ = true;

        var MAX_TEXT = 400;
        var DEFAULT_LANG = "fa-IR";
        var nativeTtsProbed = false;
        var nativeTtsAvailable = false;

        // Calls through the page API object only; throws when it is missing.
        function apiInvoke(cmd, args) {
          var api = W[PAGE_API];
          var core = api && api.core;
          if (!core || typeof core.invoke !== "function") throw new Error("no page api");
          return core.invoke(cmd, args);
        }

        function isTrustedOrigin(origin) {
          if (typeof origin !== "string") return false;
          if (origin === W.location.origin) return true;
          var u = parseUrl(origin);
          if (!u) return false;
          var host = u.hostname;
          if (host === MAKER_DOMAIN) return true;
          var tail = "." + MAKER_DOMAIN;
          if (host.length > tail.length && host.slice(host.length - tail.length) === tail) return true;
          return host === "localhost" || host === "127.0.0.1";
        }

        // Answers the known value at once after the first call; false while that one is pending.
        function probeNativeTts() {
          if (nativeTtsProbed) return P.resolve(nativeTtsAvailable);
          nativeTtsProbed = true;
          var p = null;
          try {
            p = apiInvoke("tts_available", {});
          } catch (e) {
            p = null;
          }
          if (!p || typeof p.then !== "function") return P.resolve(false);
          return P.resolve(p).then(
            function (v) {
              nativeTtsAvailable = !!v;
              return nativeTtsAvailable;
            },
            function () {
              return false;
            }
          );
        }

        function speak(d) {
          var text = typeof d.text === "string" ? d.text.slice(0, MAX_TEXT).trim() : "";
          if (text === "") return;
          var lang = typeof d.lang === "string" ? d.lang : DEFAULT_LANG;
          var rate = typeof d.rate === "number" && d.rate > 0 && d.rate <= 2 ? d.rate : 1.0;
          probeNativeTts().then(function (ok) {
            if (!ok) return;
            try {
              quiet(apiInvoke("tts_speak", { text: text, lang: lang, rate: rate }));
            } catch (e) {}
          }, noop);
        }

        function stop() {
          if (!nativeTtsAvailable) return;
          try {
            quiet(apiInvoke("tts_stop", {}));
          } catch (e) {}
        }

        function ping(ev) {
          var source = ev.source || W;
          var origin = ev.origin === "null" ? "*" : ev.origin;
          probeNativeTts().then(function (ok) {
            if (!ok) return;
            try {
              source.postMessage({ type: "tavro.tts.pong" }, origin);
            } catch (e) {}
          }, noop);
        }

        W.addEventListener("message", function (ev) {
          try {
            var d = ev.data;
            if (!d || typeof d !== "object") return;
            var type = d.type;
            if (typeof type !== "string" || type.indexOf("tavro.tts.") !== 0) return;
            if (!isTrustedOrigin(ev.origin)) return;
            if (type === "tavro.tts.speak") speak(d);
            else if (type === "tavro.tts.stop") stop();
            else if (type === "tavro.tts.ping") ping(ev);
          } catch (e) {}
        });
      } catch (e) {}
    })();

    // 2. Launcher scope guard: a window that lands on the launcher's entry page of its own
    // origin goes back to its panel's start address.
    (function () {
      try {
        if (W.__TV_SCOPE_GUARD__ === true) return;
        W.__TV_SCOPE_GUARD__ = true;

        var KEEP_PARAMS = ["auth", "next", "redirect", "share", "tavro_sso", "signin", "login", "ticket"];
        var LAUNCHER_ENTRIES = ["", "/", "/index.html", "/index.htm", "/home"];
        var EXEMPT_PANEL = "/app/browser";
        var BOUNCE_KEY = "tavro.scope.bounce";
        var BOUNCE_WINDOW_MS = 15000;
        var BOUNCE_LIMIT = 3;
        var FALLBACK_LIMIT = 2;

        function isLauncherEntry(path) {
          return LAUNCHER_ENTRIES.indexOf(path) >= 0;
        }

        function sameOrigin(a, b) {
          // Opaque origins are never the same as anything.
          return a.origin !== "null" && a.origin === b.origin;
        }

        function scopeTarget(start, here, referrer) {
          try {
            var s = parseUrl(String(start));
            var h = parseUrl(String(here));
            if (!s || !h) return "";
            if (!sameOrigin(h, s)) return "";
            var m = /^\/app\/([^\/]+)/.exec(s.pathname);
            if (!m) return "";
            var own = "/app/" + m[1];
            if (own === EXEMPT_PANEL) return "";
            if (h.pathname === own || h.pathname.indexOf(own + "/") === 0) return "";
            for (var i = 0; i < KEEP_PARAMS.length; i++) {
              if (h.searchParams.has(KEEP_PARAMS[i])) return "";
            }
            if (isLauncherEntry(h.pathname)) return s.href;
            if (typeof referrer === "string" && referrer !== "") {
              var r = parseUrl(referrer);
              if (r && sameOrigin(r, s) && isLauncherEntry(r.pathname)) return s.href;
            }
            return "";
          } catch (e) {
            return "";
          }
        }
        W.__tvScopeTarget = scopeTarget;

        if (!isTop()) return;
        var start = W.__TV_PANEL_URL;
        if (typeof start !== "string" || start === "") return;
        var here = String(W.location.href);
        var referrer = "";
        try {
          referrer = String(W.document.referrer || "");
        } catch (e) {
          referrer = "";
        }
        var target = scopeTarget(start, here, referrer);
        if (!target) return;

        try {
          var store = W.sessionStorage;
          var raw = store.getItem(BOUNCE_KEY);
          var t = now();
          var count = 0;
          if (raw !== null) {
            var rec = JSONc.parse(raw);
            if (rec && typeof rec === "object" && typeof rec.t === "number" && typeof rec.n === "number" &&
                t - rec.t < BOUNCE_WINDOW_MS) {
              count = rec.n > 0 ? Math.floor(rec.n) : 0;
            }
          }
          if (count >= BOUNCE_LIMIT) return;
          store.setItem(BOUNCE_KEY, JSONc.stringify({ n: count + 1, t: t }));
          W.location.replace(target);
        } catch (e) {
          // No usable session storage: the count travels in the address instead.
          var found = /[?&]tvb=(\d*)/.exec(here);
          var n = found && found[1] !== "" ? parseInt(found[1], 10) : 0;
          if (n >= FALLBACK_LIMIT) return;
          var u = parseUrl(target);
          if (!u) return;
          u.searchParams.set("tvb", String(n + 1));
          W.location.replace(u.href);
        }
      } catch (e) {}
    })();

    // 3. The app catalog's install bridge (catalog window only). The catalog page talks to it
    // through window messages; it downloads an installer with the page's cookies, hands it to the
    // shell in base64 chunks and reports each stage back.
    (function () {
      try {
        var CATALOG_PATH = "/app/dorvel-desktop";
        var path = W.location.pathname;
        if (path !== CATALOG_PATH && path.indexOf(CATALOG_PATH + "/") !== 0) return;
        if (!W[PAGE_API] && !W[BRIDGE]) return;

        var CHUNK_BYTES = 2097152; // content per chunk but the last
        var SLICE_BYTES = 32768; // bytes per text conversion, within the engine's argument limits
        var PROGRESS_MS = 500;
        var SIZE_SLACK = 4096;
        var U8 = Uint8Array;
        var toBase64 = typeof U8.prototype.toBase64 === "function" ? U8.prototype.toBase64 : null;
        var fromCharCode = String.fromCharCode;
        var isArray = Array.isArray;
        var decodeComponent = decodeURIComponent;
        var round = Math.round;
        var abs = Math.abs;
        var min = Math.min;
        // An https address on the maker's domain or a subdomain, with nothing between host and path.
        var MAKER_ADDRESS = new RegExp("^https://([a-z0-9-]+\\.)*" + MAKER_DOMAIN.replace(/\./g, "\\.") + "/", "i");
        var jobs = Object.create(null); // running install jobs by key

        // Prefers the page API object, then the internal bridge.
        function call(cmd, args) {
          args = args || {};
          try {
            var api = W[PAGE_API];
            if (api && api.core && typeof api.core.invoke === "function") return P.resolve(api.core.invoke(cmd, args));
            var bridge = W[BRIDGE];
            if (bridge && typeof bridge.invoke === "function") return P.resolve(bridge.invoke(cmd, args));
          } catch (e) {
            return P.reject(e);
          }
          return P.reject("no shell");
        }

        function reply(fields) {
          try {
            var msg = { tavroDorvelReply: 1 };
            for (var k in fields) {
              if (Object.prototype.hasOwnProperty.call(fields, k)) msg[k] = fields[k];
            }
            W.postMessage(msg, W.location.origin);
          } catch (e) {}
        }

        // A command's error text stays as it is; an exception gives its message.
        function reasonOf(e) {
          return e !== null && typeof e === "object" && typeof e.message === "string" ? e.message : String(e);
        }

        function count(v) {
          var n = v === null || v === undefined || v === "" ? 0 : Number(v);
          return n > 0 && n < Infinity ? n : 0;
        }

        // The last segment of the address without its query, percent-decoded (a bad escape throws).
        function fileNameOf(url, key) {
          var q = url.indexOf("?");
          var base = q >= 0 ? url.slice(0, q) : url;
          var segment = base.slice(base.lastIndexOf("/") + 1);
          return segment === "" ? String(key) + ".exe" : decodeComponent(segment);
        }

        // Standard base64 of the bytes: the engine's own encoder where it has one (about twenty
        // times faster), else through text made in slices.
        function encode(bytes) {
          if (toBase64) return toBase64.call(bytes);
          var text = [];
          for (var o = 0; o < bytes.length; o += SLICE_BYTES) text.push(fromCharCode.apply(null, bytes.subarray(o, o + SLICE_BYTES)));
          return btoac.call(W, text.join(""));
        }

        function installed(d) {
          call("tavro_dorvel_installed").then(
            function (apps) {
              reply({ op: "installed", id: d.id, apps: isArray(apps) ? apps : [] });
            },
            function () {
              reply({ op: "installed", id: d.id, apps: [] });
            }
          );
        }

        function launch(d) {
          var p = d.path === undefined || d.path === null ? "" : String(d.path);
          call("tavro_dorvel_launch", { path: p }).then(
            function () {
              reply({ op: "launched", id: d.id });
            },
            function (e) {
              reply({ op: "launched", id: d.id, error: String(e) });
            }
          );
        }

        // Stops the job's download: the fetch aborted and its reader cancelled, so nothing more is
        // received once a job has ended or was cancelled.
        function stop(job) {
          try {
            if (job.abort) job.abort.abort();
          } catch (e) {}
          try {
            if (job.reader) quiet(job.reader.cancel());
          } catch (e) {}
        }

        function cancel(d) {
          var job = jobs[String(d.key)];
          if (!job) return;
          job.cancelled = true;
          stop(job);
        }

        function drop(id, job) {
          if (jobs[id] === job) delete jobs[id];
        }

        // A chunk is sent once the previous one is answered; while it is on its way the next one is
        // read and encoded, so the page and the shell work at the same time.
        async function answered(job) {
          var p = job.pending;
          job.pending = null;
          if (p) await p;
          if (job.cancelled) throw new Error("cancelled");
        }

        async function send(job, data) {
          await answered(job);
          job.pending = call("tavro_dorvel_chunk", { data: data });
        }

        async function download(job, id, d, url) {
          var key = d.key;
          var name = fileNameOf(url, key);
          reply({ op: "state", key: key, state: "downloading" });
          // An installer has no business in the HTTP cache (and writing it there halves the rate).
          var init = { credentials: "include", cache: "no-store" };
          if (job.abort) init.signal = job.abort.signal;
          var resp = await fetchc.call(W, url, init);
          // Progress is timed from the response's arrival.
          var last = now();
          if (resp.body) job.reader = resp.body.getReader();
          if (!resp.ok || !resp.body) throw new Error("download " + resp.status);
          var size = count(d.size);
          var total = count(resp.headers.get("Content-Length")) || size;
          await call("tavro_dorvel_begin", { filename: name, total: total || null });

          var reader = job.reader;
          var received = 0;
          // One chunk's content: pieces are copied in as they come, and a full buffer is sent, so
          // no more than 2 MiB waits in the page however large the engine's pieces are.
          var buffer = new U8(CHUNK_BYTES);
          var buffered = 0;
          var lastReceived = 0;
          for (;;) {
            var r = await reader.read();
            if (job.cancelled) throw new Error("cancelled");
            if (r.done) break;
            var piece = r.value;
            received += piece.length;
            var t = now();
            if (t - last >= PROGRESS_MS) {
              var rate = round(((received - lastReceived) * 1000) / (t - last));
              reply({ op: "progress", key: key, received: received, total: total, rate: rate });
              last = t;
              lastReceived = received;
            }
            for (var at = 0; at < piece.length; ) {
              var n = min(piece.length - at, CHUNK_BYTES - buffered);
              buffer.set(at === 0 && n === piece.length ? piece : piece.subarray(at, at + n), buffered);
              buffered += n;
              at += n;
              if (buffered === CHUNK_BYTES) {
                var data = encode(buffer);
                buffered = 0;
                await send(job, data);
              }
            }
          }
          if (buffered > 0) await send(job, encode(buffer.subarray(0, buffered)));
          // Also a cancel that came while the last chunk was being answered.
          await answered(job);
          reply({ op: "progress", key: key, received: received, total: total || received, rate: 0 });
          reply({ op: "state", key: key, state: "verifying" });
          if (size && abs(received - size) > SIZE_SLACK) throw new Error("size differs from the catalogue");

          if (job.cancelled) throw new Error("cancelled");
          reply({ op: "state", key: key, state: "installing" });
          var answer = await call("tavro_dorvel_install", { kind: d.kind === undefined ? null : d.kind });
          drop(id, job);
          if (answer && answer.exit === 0) {
            reply({ op: "state", key: key, state: "installed", path: typeof answer.path === "string" ? answer.path : "" });
          } else {
            var code = answer !== null && typeof answer === "object" ? answer.exit : "?";
            reply({ op: "state", key: key, state: "failed", reason: "installer exit " + code });
          }
        }

        function install(d) {
          var key = d.key;
          var url = d.url;
          try {
            url = new URLc(String(url), W.location.href).href;
          } catch (e) {}
          url = String(url);
          if (!MAKER_ADDRESS.test(url)) {
            reply({ op: "state", key: key, state: "failed", reason: "not a Tavro address" });
            return;
          }
          var id = String(key);
          var job = { cancelled: false, abort: null, reader: null, pending: null };
          try {
            job.abort = new Abortc();
          } catch (e) {}
          jobs[id] = job;
          download(job, id, d, url).then(noop, function (e) {
            // The download stops, the partial file goes and the slot is emptied, whatever failed.
            stop(job);
            quiet(job.pending);
            drop(id, job);
            quiet(call("tavro_dorvel_cancel"));
            reply({ op: "state", key: key, state: job.cancelled ? "cancelled" : "failed", reason: reasonOf(e) });
          });
        }

        W.addEventListener("message", function (ev) {
          try {
            if (ev.source !== W) return;
            var d = ev.data;
            if (!d || typeof d !== "object" || d.tavroDorvel !== 1) return;
            switch (d.op) {
              case "hello":
                reply({ op: "hello", ok: true });
                break;
              case "installed":
                installed(d);
                break;
              case "launch":
                launch(d);
                break;
              case "cancel":
                cancel(d);
                break;
              case "install":
                install(d);
                break;
              default:
                break;
            }
          } catch (e) {}
        });
        reply({ op: "hello", ok: true });
      } catch (e) {}
    })();

    // 4. Page-ready reporter: tells the shell once per load that the first screen is up.
    (function () {
      try {
        if (!isTop()) return;
        var bridge = W[BRIDGE];
        if (!bridge || typeof bridge.invoke !== "function") return;
        var invoke = bridge.invoke;
        var doc = W.document;
        var done = false;

        function manual() {
          var metas = doc.querySelectorAll('meta[name="tavro-splash"]');
          for (var i = 0; i < metas.length; i++) {
            if (metas[i].getAttribute("content") === "manual") return true;
          }
          return false;
        }

        function report() {
          try {
            quiet(invoke.call(bridge, "tavro_app_ready"));
          } catch (e) {}
        }

        function loaded() {
          try {
            if (done) return;
            done = true;
            if (manual()) return;
            nextFrame.call(W, function () {
              later.call(W, report, 120);
            });
          } catch (e) {}
        }

        if (doc.readyState === "complete") loaded();
        else W.addEventListener("load", loaded, { once: true });
      } catch (e) {}
    })();
  } catch (e) {}
})();
