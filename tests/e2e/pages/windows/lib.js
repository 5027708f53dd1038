// Calls commands through the page API and reports results to the test server.
window.tv = {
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
  // Waits (at most 5 s) until the view has the given inner size.
  async size(width, height) {
    for (let i = 0; i < 250 && (innerWidth !== width || innerHeight !== height); i++)
      await new Promise((r) => setTimeout(r, 20));
    return { w: innerWidth, h: innerHeight };
  },
};
