// Commands and events through the page API, results reported to the test server.
window.tt = {
  report(name, value) {
    return fetch('/__report/' + name, { method: 'POST', body: JSON.stringify(value) });
  },
  async call(cmd, args) {
    try {
      return { ok: await window.weft.core.invoke(cmd, args || {}) };
    } catch (e) {
      return { err: typeof e === 'string' ? e : (e && e.message) || String(e) };
    }
  },
  // Every "pty-data" text and "pty-exit" by session id, as this page received them (the texts only
  // while `keep` is on).
  seen: { data: {}, exits: {} },
  keep: true,
  async listen() {
    await window.weft.event.listen('pty-data', (e) => {
      if (!tt.keep) return;
      const id = e.payload.id;
      tt.seen.data[id] = (tt.seen.data[id] || '') + e.payload.data;
    });
    await window.weft.event.listen('pty-exit', (e) => {
      const id = e.payload.id;
      tt.seen.exits[id] = (tt.seen.exits[id] || 0) + 1;
    });
  },
  // Waits for the condition itself (at most 60 s); answers whether it came.
  async until(fn) {
    for (let i = 0; i < 3000; i++) {
      if (fn()) return true;
      await new Promise((r) => setTimeout(r, 20));
    }
    return fn();
  },
};
