// The internal page bridge: `weftBridge.invoke(cmd, args) -> Promise`, top frame only. Calls go to
// the framework's private script world as events on a private port element; that half adds this
// document's key, which never enters the page's world. The calls a page makes in one turn go
// together, as one event and one message to native, and their answers come back together.
//
// The built-ins these paths use are taken at document start, and page code (listeners, promise
// continuations, getters of answer values) runs only after the port's dispatch has ended.
((windowLabel) => {
  if (window.top !== window || window['@WEFT_BRIDGE@']) return;
  const doc = document;
  const Promise_ = Promise;
  const CustomEvent_ = CustomEvent;
  const call = Function.prototype.call;
  const bindCall = (fn) => call.bind(fn);
  const initEvent = bindCall(CustomEvent.prototype.initCustomEvent);
  const dispatch = bindCall(EventTarget.prototype.dispatchEvent);
  const detailOf = bindCall(Object.getOwnPropertyDescriptor(CustomEvent.prototype, 'detail').get);
  const listen = bindCall(EventTarget.prototype.addEventListener);
  const unlisten = bindCall(EventTarget.prototype.removeEventListener);
  const appendChild = bindCall(Node.prototype.appendChild);
  const removeNode = bindCall(Element.prototype.remove);
  const stringify = JSON.stringify;
  const parse = JSON.parse;
  const queueMicrotask_ = queueMicrotask;
  const setTimeout_ = setTimeout;
  const isView = ArrayBuffer.isView;
  const ArrayBuffer_ = ArrayBuffer;
  const Uint8Array_ = Uint8Array;
  const fromCharCode = String.fromCharCode;
  const apply = Reflect.apply;
  const subarray = bindCall(Uint8Array.prototype.subarray);
  const btoa_ = btoa;
  const String_ = String;
  const freeze = Object.freeze;
  const defineProperty = Object.defineProperty;
  const create = Object.create;

  // The private port to the framework's own world (see bridge_world.js): never in the document
  // but for the moment of the offer. That half takes it by cancelling the offer.
  const port = doc.createElement('weft-port');
  let connected = false;
  // Calls not sent yet: those of this turn, or all made before the halves met (they run at document
  // start in either order); and their ids.
  let queued = [];
  let queuedIds = [];

  // One event object carries every call: re-initialising it is much cheaper than a new event,
  // whose wrapper the other world would have to make again. A call made while one is being
  // dispatched gets an event of its own.
  const callEvent = new CustomEvent_('weft-call');
  let sending = false;
  const send = (text) => {
    if (sending) {
      // No prototype: the event's options are read without reaching Object.prototype.
      dispatch(port, new CustomEvent_('weft-call', { __proto__: null, detail: text }));
      return;
    }
    sending = true;
    try {
      initEvent(callEvent, 'weft-call', false, false, text);
      dispatch(port, callEvent);
    } finally {
      sending = false;
    }
  };

  const offer = () => {
    if (connected) return;
    const offerEvent = new CustomEvent_('weft-port', { __proto__: null, bubbles: true, cancelable: true });
    appendChild(doc.documentElement || doc, port);
    let taken = false;
    try {
      taken = !dispatch(port, offerEvent);
    } finally {
      removeNode(port);
    }
    if (!taken) return;
    connected = true;
    unlisten(doc, 'weft-ready', offer, true);
    flush();
  };

  // Sends the queued calls as one text, separated by RS (JSON text never holds it unescaped).
  const flush = () => {
    const calls = queued;
    if (!connected || calls.length === 0) return;
    queued = [];
    queuedIds = [];
    let text = calls[0];
    for (let i = 1; i < calls.length; i++) text += '\x1e' + calls[i];
    send(text);
  };

  // Pending calls by id (no prototype: nothing of the page's is reached).
  const pending = create(null);
  let nextId = 1;

  const toBase64 = (view) => {
    const u8 = new Uint8Array_(view.buffer, view.byteOffset, view.byteLength);
    let bin = '';
    for (let i = 0; i < u8.length; i += 0x8000) bin += apply(fromCharCode, null, subarray(u8, i, i + 0x8000));
    return btoa_(bin);
  };

  // Command names as JSON text, kept for the names a page uses most (bounded).
  const names = create(null);
  let named = 0;
  const commandText = (cmd) => {
    if (typeof cmd === 'string') {
      const known = names[cmd];
      if (known !== undefined) return known;
      const text = stringify(cmd);
      if (named < 256) {
        names[cmd] = text;
        named++;
      }
      return text;
    }
    return stringify(String_(cmd));
  };

  const invoke = (cmd, args) => new Promise_((resolve, reject) => {
    let body, name;
    try {
      name = commandText(cmd);
      if (args instanceof ArrayBuffer_) body = 'B' + toBase64(new Uint8Array_(args));
      else if (isView(args)) body = 'B' + toBase64(args);
      else body = args === undefined ? '{}' : stringify(args);
      if (body === undefined) body = 'null';
    } catch (e) {
      reject(String_(e && e.message ? e.message : e));
      return;
    }
    if (!connected && doc.readyState !== 'loading') {
      reject('the page bridge is not connected');
      return;
    }
    const id = nextId++;
    pending[id] = { __proto__: null, resolve, reject };
    if (connected && queued.length === 0) queueMicrotask_(flush);
    queued[queued.length] = id + '\n' + name + '\n' + body;
    queuedIds[queuedIds.length] = id;
  });

  // Answers come as a JSON array of [id, 1 or 0, value]: each call is resolved or rejected with the
  // value (the error text) once the dispatch is over.
  let answers = [];
  const settle = () => {
    const lists = answers;
    answers = [];
    for (let j = 0; j < lists.length; j++) {
      const list = lists[j];
      for (let i = 0; i < list.length; i++) {
        const a = list[i];
        const c = pending[a[0]];
        if (c === undefined) continue;
        delete pending[a[0]];
        if (a[1] === 1) c.resolve(a[2]);
        else c.reject(a[2]);
      }
    }
  };
  listen(port, 'weft-answer', (ev) => {
    const d = detailOf(ev);
    if (typeof d !== 'string') return;
    let list;
    try {
      list = parse(d);
    } catch (e) {
      return;
    }
    if (answers.length === 0) queueMicrotask_(settle);
    answers[answers.length] = list;
  });

  // Events: {event, ids, payload}; each id is a listener that native accepted for this document.
  const listeners = create(null);
  const deliver = (msg) => {
    const ids = msg.ids;
    for (let i = 0; i < ids.length; i++) {
      const fn = listeners[ids[i]];
      if (fn === undefined) continue;
      try {
        fn({ event: msg.event, id: ids[i], payload: msg.payload });
      } catch (e) {
        setTimeout_(() => { throw e; });
      }
    }
  };
  listen(port, 'weft-event', (ev) => {
    const d = detailOf(ev);
    if (typeof d !== 'string') return;
    let msg;
    try {
      msg = parse(d);
    } catch (e) {
      return;
    }
    queueMicrotask_(() => deliver(msg));
  });

  // The handshake comes last: an offer taken at once sends the waiting calls.
  listen(doc, 'weft-ready', offer, true);
  offer();
  // Both halves have run once the document is parsed: calls still waiting then have no way out.
  listen(doc, 'DOMContentLoaded', () => {
    if (connected) return;
    const ids = queuedIds;
    queued = [];
    queuedIds = [];
    for (let i = 0; i < ids.length; i++) {
      const p = pending[ids[i]];
      delete pending[ids[i]];
      if (p) p.reject('the page bridge is not connected');
    }
  }, { __proto__: null, once: true });

  let nextListener = 1;
  const bridge = {
    label: windowLabel,
    invoke,
    // Keeps `fn` under a fresh id, for the listen commands to name.
    addListener(fn) {
      const id = nextListener++;
      listeners[id] = fn;
      return id;
    },
    removeListener(id) {
      delete listeners[id];
    },
  };
  freeze(bridge);
  defineProperty(window, '@WEFT_BRIDGE@', { value: bridge, enumerable: false, configurable: false, writable: false });
})(WEFT_WINDOW_LABEL);
