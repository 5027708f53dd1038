// The internal page bridge: `weftBridge.invoke(cmd, args) -> Promise`, top frame only. Calls go to
// the framework's private script world as events on a private port element; that half adds this
// document's key, which never enters the page's world. The calls a page makes in one turn go
// together, as one event and one message to native, and their answers come back together.
//
// Page code may replace any built-in or define getters and setters on any prototype once the
// document's own scripts run. So everything here is taken at document start and called through
// the captured `call`; private values live in variables, strings and objects without a prototype,
// never in an array or object whose prototype chain the page can reach; and page code (listeners,
// promise continuations, getters of answer values) runs only after the port's dispatch has ended.
((windowLabel) => {
  if (window.top !== window || window['@WEFT_BRIDGE@']) return;
  const doc = document;
  const Promise_ = Promise;
  const CustomEvent_ = CustomEvent;
  const call = Function.prototype.call;
  const bindCall = (fn) => call.bind(fn);
  const getter = (proto, name) => bindCall(Object.getOwnPropertyDescriptor(proto, name).get);
  const initEvent = bindCall(CustomEvent.prototype.initCustomEvent);
  const dispatch = bindCall(EventTarget.prototype.dispatchEvent);
  const detailOf = getter(CustomEvent.prototype, 'detail');
  const documentElementOf = getter(Document.prototype, 'documentElement');
  const readyStateOf = getter(Document.prototype, 'readyState');
  const firstChildOf = getter(Node.prototype, 'firstChild');
  const listen = bindCall(EventTarget.prototype.addEventListener);
  const unlisten = bindCall(EventTarget.prototype.removeEventListener);
  const appendChild = bindCall(Node.prototype.appendChild);
  const removeNode = bindCall(Element.prototype.remove);
  const createElement = bindCall(Document.prototype.createElement);
  const stringify = JSON.stringify;
  const parse = JSON.parse;
  const isArray = Array.isArray;
  const queueMicrotask_ = queueMicrotask;
  const setTimeout_ = setTimeout;
  const isView = ArrayBuffer.isView;
  const ArrayBuffer_ = ArrayBuffer;
  const bufferByteLength = getter(ArrayBuffer.prototype, 'byteLength');
  const TypedArray = Object.getPrototypeOf(Uint8Array.prototype);
  const viewBuffer = getter(TypedArray, 'buffer');
  const viewOffset = getter(TypedArray, 'byteOffset');
  const viewLength = getter(TypedArray, 'byteLength');
  const dataViewBuffer = getter(DataView.prototype, 'buffer');
  const dataViewOffset = getter(DataView.prototype, 'byteOffset');
  const dataViewLength = getter(DataView.prototype, 'byteLength');
  const Uint8Array_ = Uint8Array;
  const fromCharCode = String.fromCharCode;
  const apply = Reflect.apply;
  const btoa_ = btoa;
  const String_ = String;
  const isWellFormed = String.prototype.isWellFormed ? bindCall(String.prototype.isWellFormed) : null;
  const freeze = Object.freeze;
  const defineProperty = Object.defineProperty;
  const create = Object.create;
  const getPrototypeOf = Object.getPrototypeOf;
  const ObjectPrototype = Object.prototype;
  const keysOf = Object.keys;
  const hasOwn = Object.hasOwn;

  // The longest command name the shell knows is far shorter: a longer one is refused here, before
  // it is copied into a message.
  const maxCommandBytes = 256;
  // A string argument at least this long travels beside the call's JSON text, not inside it.
  const longString = 65536;

  // The private port to the framework's own world (see bridge_world.js): never in the document
  // but for the moment of the offer. That half takes it by cancelling the offer.
  const port = createElement(doc, 'weft-port');
  let connected = false;
  // Calls not sent yet (those of this turn, or all made before the halves met), as the text of the
  // message that will carry them; before the halves met, also whole messages waiting in order.
  let queued = '';
  const held = create(null);
  let heldCount = 0;

  // One event object carries every call: re-initialising it is much cheaper than a new event,
  // whose wrapper the other world would have to make again. A call made while one is being
  // dispatched gets an event of its own.
  const callEvent = new CustomEvent_('weft-call');
  let sending = false;
  const dispatchReused = (event, type, text) => {
    sending = true;
    try {
      initEvent(event, type, false, false, text);
      dispatch(port, event);
    } finally {
      sending = false;
    }
  };
  const send = (text) => {
    if (sending) {
      // No prototype: the event's options are read without reaching Object.prototype.
      dispatch(port, new CustomEvent_('weft-call', { __proto__: null, detail: text }));
      return;
    }
    dispatchReused(callEvent, 'weft-call', text);
  };

  // A long string goes over on an event of its own just before its call's head (which then ends
  // with the key's line), so it is never copied into a joined text on this side.
  const longEvent = new CustomEvent_('weft-long');
  const sendLong = (head, value) => {
    if (sending) {
      send(head + value);
      return;
    }
    dispatchReused(longEvent, 'weft-long', value);
    send(head);
  };

  // The other half asks for the port when it runs second. Both halves run at document start, as soon
  // as the document has its element and before the parser has put anything in it, so before any
  // page code. A later request (page code can send one) gets nothing: the offer bubbles through the
  // page's own listeners.
  const offer = () => {
    if (connected) return;
    const root = documentElementOf(doc);
    if (root !== null && firstChildOf(root) !== null) return;
    const offerEvent = new CustomEvent_('weft-port', { __proto__: null, bubbles: true, cancelable: true });
    appendChild(root !== null ? root : doc, port);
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
    if (!connected) return;
    for (let i = 0; i < heldCount; i++) {
      const text = held[i];
      delete held[i];
      send(text);
    }
    heldCount = 0;
    if (queued === '') return;
    const text = queued;
    queued = '';
    send(text);
  };

  // Pending calls by id (no prototype: nothing of the page's is reached).
  const pending = create(null);
  let nextId = 1;

  const toBase64 = (buffer, offset, length) => {
    let bin = '';
    for (let i = 0; i < length; i += 0x8000) {
      const part = new Uint8Array_(buffer, offset + i, length - i < 0x8000 ? length - i : 0x8000);
      bin += apply(fromCharCode, null, part);
    }
    return btoa_(bin);
  };
  // Raw bytes of an ArrayBuffer or a view, read through the built-ins' own getters, or undefined.
  const bytesOf = (args) => {
    if (args instanceof ArrayBuffer_) return toBase64(args, 0, bufferByteLength(args));
    if (!isView(args)) return undefined;
    let buffer, offset, length;
    try {
      buffer = viewBuffer(args);
      offset = viewOffset(args);
      length = viewLength(args);
    } catch (e) {
      // Not a typed array: a DataView.
      buffer = dataViewBuffer(args);
      offset = dataViewOffset(args);
      length = dataViewLength(args);
    }
    return toBase64(buffer, offset, length);
  };

  // Command names as JSON text, kept for the names a page uses most (bounded).
  const names = create(null);
  let named = 0;
  const commandText = (cmd) => {
    // A UTF-8 byte per UTF-16 unit at the least; native checks the bytes of shorter names.
    if (cmd.length > maxCommandBytes) return undefined;
    const known = names[cmd];
    if (known !== undefined) return known;
    const text = stringify(cmd);
    if (named < 256) {
      names[cmd] = text;
      named++;
    }
    return text;
  };

  // The first long string among the own keys of a plain arguments object, with the other
  // arguments as JSON text. Only a call that has one reads its other values a second time.
  const longArgument = (args) => {
    if (isWellFormed === null || args === null || typeof args !== 'object' || isArray(args) || isView(args)) return undefined;
    const keys = keysOf(args);
    const count = keys.length;
    if (count === 0 || count > 16) return undefined;
    let at = -1, value;
    for (let i = 0; i < count; i++) {
      const v = args[keys[i]];
      if (typeof v === 'string' && v.length >= longString) {
        at = i;
        value = v;
        break;
      }
    }
    if (at < 0 || !isWellFormed(value)) return undefined;
    const proto = getPrototypeOf(args);
    if ((proto !== ObjectPrototype && proto !== null) || args.toJSON !== undefined) return undefined;
    const rest = create(null);
    for (let j = 0; j < count; j++) if (j !== at) rest[keys[j]] = args[keys[j]];
    return { __proto__: null, key: keys[at], value, rest: stringify(rest) };
  };

  const invoke = (cmd, args) => new Promise_((resolve, reject) => {
    let body, name, long;
    try {
      name = commandText(typeof cmd === 'string' ? cmd : String_(cmd));
      if (name === undefined) {
        reject('the command name is longer than ' + maxCommandBytes + ' bytes');
        return;
      }
      long = longArgument(args);
      if (long === undefined) {
        const raw = args === undefined || args === null || typeof args !== 'object' ? undefined : bytesOf(args);
        if (raw !== undefined) body = 'B' + raw;
        else body = args === undefined ? '{}' : stringify(args);
        if (body === undefined) body = 'null';
      }
    } catch (e) {
      reject(String_(e && e.message ? e.message : e));
      return;
    }
    if (!connected && readyStateOf(doc) !== 'loading') {
      reject('the page bridge is not connected');
      return;
    }
    const id = nextId++;
    pending[id] = { __proto__: null, resolve, reject };
    if (long !== undefined) {
      // A message of its own: "L", then id, command, the other arguments as JSON, the long one's key
      // as JSON, and its text to the end of the message. The calls queued before it go first.
      const head = 'L' + id + '\n' + name + '\n' + long.rest + '\n' + stringify(long.key) + '\n';
      if (connected) {
        flush();
        sendLong(head, long.value);
      } else {
        const text = head + long.value;
        if (queued !== '') held[heldCount++] = queued;
        queued = '';
        held[heldCount++] = text;
      }
      return;
    }
    const entry = id + '\n' + name + '\n' + body;
    if (queued === '') {
      if (connected) queueMicrotask_(flush);
      queued = entry;
    } else {
      queued += '\x1e' + entry;
    }
  });

  // Answers come as a JSON array of [id, 1 or 0, value]: each call is resolved or rejected with the
  // value (the error text) once the dispatch is over. Lists waiting for that are kept by number in
  // an object without a prototype.
  const answers = create(null);
  let answersIn = 0;
  const settle = () => {
    const count = answersIn;
    answersIn = 0;
    for (let j = 0; j < count; j++) {
      const list = answers[j];
      delete answers[j];
      if (!isArray(list)) continue;
      for (let i = 0; i < list.length; i++) {
        const a = list[i];
        if (!isArray(a) || a.length !== 3) continue;
        const c = pending[a[0]];
        if (c === undefined) continue;
        delete pending[a[0]];
        if (a[1] === 1) c.resolve(a[2]);
        else c.reject(a[2]);
      }
    }
  };
  // The document came back from the page cache: what was pending then will never be answered.
  const dropPending = () => {
    for (const id in pending) {
      const p = pending[id];
      delete pending[id];
      p.reject('the page bridge is not connected');
    }
  };
  listen(port, 'weft-answer', (ev) => {
    const d = detailOf(ev);
    if (typeof d !== 'string') return;
    if (d === 'restored') {
      queueMicrotask_(dropPending);
      return;
    }
    let list;
    try {
      list = parse(d);
    } catch (e) {
      return;
    }
    if (answersIn === 0) queueMicrotask_(settle);
    answers[answersIn++] = list;
  });

  // Events: {event, ids, payload}; each id is a listener that native accepted for this document.
  const listeners = create(null);
  const deliver = (msg) => {
    if (msg === null || typeof msg !== 'object' || !hasOwn(msg, 'ids') || !isArray(msg.ids)) return;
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
    queued = '';
    for (let i = 0; i < heldCount; i++) delete held[i];
    heldCount = 0;
    dropPending();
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
