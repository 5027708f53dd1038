// The shell's page side: runs at document start in every document of a shell window, before
// the page's own scripts. Four sections, each in a scope of its own; none lets an error (or an
// unhandled rejection) reach the page.
(function () {
  "use strict";
  try {
    var W = window;
    // Taken now, before any page script can replace them.
    var P = W.Promise;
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

    // 3. The frame of the app catalog's install bridge (catalog window only).
    (function () {
      try {
        var CATALOG_PATH = "/app/dorvel-desktop";
        var path = W.location.pathname;
        if (path !== CATALOG_PATH && path.indexOf(CATALOG_PATH + "/") !== 0) return;
        if (!W[PAGE_API] && !W[BRIDGE]) return;

        // Prefers the page API object, then the internal bridge.
        function call(cmd, args) {
          args = args || {};
          try {
            var api = W[PAGE_API];
            if (api && api.core && typeof api.core.invoke === "function") return api.core.invoke(cmd, args);
            var bridge = W[BRIDGE];
            if (bridge && typeof bridge.invoke === "function") return bridge.invoke(cmd, args);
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
              case "launch":
              case "cancel":
              case "install":
                // Not served yet: these arrive with the catalog's commands (they will use call()).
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
