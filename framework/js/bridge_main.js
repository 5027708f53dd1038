// The internal page bridge: `weftBridge.invoke(cmd, args) -> Promise`, top frame only. Calls go to
// the framework's private script world as events on a private port element, each carrying this
// document's key.
((windowLabel) => {
  if (window.top !== window || window.weftBridge) return;
  const doc = document;
  // Calls carry the key, so they reach the port only through the functions as they are now, at
  // document start: page code that replaces CustomEvent or its prototypes' methods later never
  // sees a call's text.
  const Event_ = CustomEvent;
  const initEvent = CustomEvent.prototype.initCustomEvent;
  const dispatch = EventTarget.prototype.dispatchEvent;
  let key = null;
  let prefix = '';
  // The private port to the framework's own world (see bridge_world.js): never in the document
  // but for the moment of the offer.
  const port = doc.createElement('weft-port');
  const dispatchOnPort = dispatch.bind(port);
  // Calls made before the key arrived (the two halves run at document start in either order).
  let waiting = [];
  port.addEventListener('weft-key', (ev) => {
    if (key !== null || typeof ev.detail !== 'string') return;
    key = ev.detail;
    prefix = key + '\n';
    const calls = waiting;
    waiting = null;
    for (const c of calls) send(prefix + c);
  });
  const offer = () => {
    if (key !== null) return;
    const parent = doc.documentElement || doc;
    parent.appendChild(port);
    try {
      port.dispatchEvent(new CustomEvent('weft-port', { bubbles: true }));
    } finally {
      port.remove();
    }
  };
  // One event object carries every call: re-initialising it is much cheaper than a new event,
  // whose wrapper the other world would have to make again. A call made while one is being
  // dispatched (from a listener) gets an event of its own.
  const callEvent = new Event_('weft-call');
  const initCall = initEvent.bind(callEvent);
  let sending = false;
  const send = (detail) => {
    if (sending) {
      // No prototype: the event's options are read without reaching Object.prototype.
      dispatchOnPort(new Event_('weft-call', { __proto__: null, detail }));
      return;
    }
    sending = true;
    try {
      initCall('weft-call', false, false, detail);
      dispatchOnPort(callEvent);
    } finally {
      sending = false;
    }
  };

  const pending = new Map();
  let nextId = 1;

  const toBase64 = (view) => {
    const u8 = new Uint8Array(view.buffer, view.byteOffset, view.byteLength);
    let bin = '';
    for (let i = 0; i < u8.length; i += 0x8000) bin += String.fromCharCode.apply(null, u8.subarray(i, i + 0x8000));
    return btoa(bin);
  };

  const invoke = (cmd, args) => new Promise((resolve, reject) => {
    let body, name;
    try {
      name = commandText(cmd);
      if (args instanceof ArrayBuffer) body = 'B' + toBase64(new Uint8Array(args));
      else if (ArrayBuffer.isView(args)) body = 'B' + toBase64(args);
      else body = args === undefined ? '{}' : JSON.stringify(args);
      if (body === undefined) body = 'null';
    } catch (e) {
      reject(String(e && e.message ? e.message : e));
      return;
    }
    const id = nextId++;
    pending.set(id, { resolve, reject });
    const call = id + '\n' + name + '\n' + body;
    if (key !== null) send(prefix + call);
    else if (doc.readyState === 'loading') waiting.push(call);
    else {
      pending.delete(id);
      reject('the page bridge is not connected');
    }
  });

  // Command names as JSON text, kept for the names a page uses most (bounded).
  const names = new Map();
  const commandText = (cmd) => {
    let text = names.get(cmd);
    if (text === undefined) {
      text = JSON.stringify(String(cmd));
      if (names.size < 256 && typeof cmd === 'string') names.set(cmd, text);
    }
    return text;
  };

  // An answer: id, then "o" or "e" and the JSON value. A rejection's value is the error text.
  // Only the other half can dispatch on the private port, so answers and events carry no key.
  port.addEventListener('weft-answer', (ev) => {
    const d = ev.detail;
    if (typeof d !== 'string') return;
    const end = d.indexOf('\n');
    const id = Number(d.slice(0, end));
    const call = pending.get(id);
    if (!call) return;
    pending.delete(id);
    let value;
    try {
      value = JSON.parse(d.slice(end + 2));
    } catch (e) {
      call.reject('the answer is not JSON');
      return;
    }
    if (d.charCodeAt(end + 1) === 111) call.resolve(value);
    else call.reject(value);
  });

  // Events: {event, ids, payload}; each id is a listener that native accepted for this document.
  const listeners = new Map();
  port.addEventListener('weft-event', (ev) => {
    const d = ev.detail;
    if (typeof d !== 'string') return;
    let msg;
    try {
      msg = JSON.parse(d);
    } catch (e) {
      return;
    }
    for (const id of msg.ids) {
      const fn = listeners.get(id);
      if (fn) {
        try {
          fn({ event: msg.event, id, payload: msg.payload });
        } catch (e) {
          setTimeout(() => { throw e; });
        }
      }
    }
  });

  // The handshake comes last: the key, when it comes at once, sends the waiting calls.
  const ready = () => {
    offer();
    if (key !== null) doc.removeEventListener('weft-ready', ready, true);
  };
  doc.addEventListener('weft-ready', ready, true);
  offer();
  if (key !== null) doc.removeEventListener('weft-ready', ready, true);
  // Both halves have run once the document is parsed: calls still waiting then have no way out.
  doc.addEventListener('DOMContentLoaded', () => {
    if (key !== null) return;
    const calls = waiting;
    waiting = [];
    for (const c of calls) {
      const id = Number(c.slice(0, c.indexOf('\n')));
      const call = pending.get(id);
      pending.delete(id);
      if (call) call.reject('the page bridge is not connected');
    }
  }, { once: true });

  let nextListener = 1;
  const bridge = {
    label: windowLabel,
    invoke,
    // Keeps `fn` under a fresh id, for the listen commands to name.
    addListener(fn) {
      const id = nextListener++;
      listeners.set(id, fn);
      return id;
    },
    removeListener(id) {
      listeners.delete(id);
    },
  };
  Object.freeze(bridge);
  Object.defineProperty(window, 'weftBridge', { value: bridge, enumerable: false, configurable: false, writable: false });
})(WEFT_WINDOW_LABEL);
