// The bridge's private half: runs in the framework's own script world of the top frame only, where
// page code and sub-frames cannot reach it. It holds this document's key and the native handler,
// and adds the key to each call; nothing of the key leaves this world but toward native.
//
// The two halves talk through events on a "port": an element that the main-world half creates and
// never leaves in the document, so no page listener sees a call or an answer.
(() => {
  if (window.top !== window) return;
  const handlers = window.webkit && window.webkit.messageHandlers;
  const native = handlers && handlers.weft;
  if (!native) return;
  const doc = document;
  let prefix = '';
  let port = null;

  // Registers a fresh key as the committed document's, with the document's own address (no page
  // code has run yet); native drops every message without the key.
  const register = () => {
    const bytes = new Uint8Array(16);
    crypto.getRandomValues(bytes);
    let key = '';
    for (const b of bytes) key += (b < 16 ? '0' : '') + b.toString(16);
    prefix = key + '\n';
    native.postMessage('K' + key + location.href);
  };
  register();

  // Answers reuse one event object (see the main-world half), unless one is being dispatched.
  const answerEvent = new CustomEvent('weft-answer');
  let answering = false;
  const toPort = (detail) => {
    if (answering) {
      port.dispatchEvent(new CustomEvent('weft-answer', { detail }));
      return;
    }
    answering = true;
    try {
      answerEvent.initCustomEvent('weft-answer', false, false, detail);
      port.dispatchEvent(answerEvent);
    } finally {
      answering = false;
    }
  };

  const dropped = JSON.stringify('the page bridge is not connected');

  // Native answers a message with the count of this document's calls still unanswered, a newline
  // and the answers given meanwhile (a JSON array of [id, 1 or 0, value]), which go to the other
  // half as they are. While calls are unanswered, a poll (the key alone) stays open for them.
  let polling = false;
  let generation = 0;  // of the document's life in this webview: a poll from before a restore is stale
  const take = (text) => {
    const end = text.indexOf('\n');
    if (end < 1) return false;
    const list = text.slice(end + 1);
    if (list !== '[]') toPort(list);
    if (text.slice(0, end) !== '0') poll();
    return true;
  };
  const poll = () => {
    if (polling) return;
    polling = true;
    const mine = generation;
    const done = (text) => {
      if (mine !== generation) return;
      polling = false;
      if (typeof text === 'string') take(text);
    };
    native.postMessage(prefix).then(done, done);
  };

  // A message: the calls of one turn of the page, separated by RS, each of them id, the command as
  // JSON text and the arguments (JSON text, or "B" + base64) on lines of their own. Or one call with
  // a long string argument: "L", id, command, the other arguments and the long one's key as JSON
  // text on lines of their own, then that string's text to the end; when the text came on its own
  // event, native gets the head (to the key's line) and the text as an array of two strings.
  // A long string argument that came on its own event, for the call whose head comes next.
  let longValue = null;
  const onLong = (ev) => {
    const d = ev.detail;
    longValue = typeof d === 'string' ? d : null;
  };
  const onCall = (ev) => {
    const d = ev.detail;
    const value = longValue;
    longValue = null;
    if (typeof d !== 'string' || d.length === 0) return;
    const mine = generation;
    // Native drops a message it cannot take without a reply (WebKit then answers undefined): its
    // calls fail instead of waiting forever.
    const answer = (text) => {
      if (mine !== generation) return;
      if (typeof text === 'string' && take(text)) return;
      const calls = d[0] === 'L' ? [d.slice(1, d.indexOf('\n'))] : d.split('\x1e');
      let list = '';
      for (const call of calls) {
        const end = call.indexOf('\n');
        const id = end < 0 ? call : call.slice(0, end);
        if (/^[0-9]{1,15}$/.test(id)) list += (list ? ',[' : '[') + Number(id) + ',0,' + dropped + ']';
      }
      toPort('[' + list + ']');
    };
    if (value !== null && d[0] === 'L') {
      // The head and the long text as two strings: native reads the text where it lies.
      native.postMessage([prefix + d, value.isWellFormed() ? value : value.toWellFormed()]).then(answer, answer);
      return;
    }
    // A lone surrogate would end native's copy of the message there, and every call after it with it.
    const text = prefix + d;
    native.postMessage(text.isWellFormed() ? text : text.toWellFormed()).then(answer, answer);
  };

  // A document restored from the page cache is a new commit for native, which has forgotten the
  // key and every call it had not answered: the document registers again under a new key, and the
  // other half drops what it still waits for.
  window.addEventListener('pageshow', (ev) => {
    if (!ev.isTrusted || !ev.persisted) return;
    generation++;
    polling = false;
    register();
    if (port) toPort('restored');
  });

  // Events from native: the text is JSON {event, ids, payload}.
  Object.defineProperty(window, 'weftDeliver', {
    value: (text) => {
      if (port) port.dispatchEvent(new CustomEvent('weft-event', { detail: text }));
    },
  });

  // The main-world half offers its port in a cancelable event that bubbles from it to the document
  // while it is attached for that moment; cancelling it takes the port. The first offer is the one taken.
  const takePort = (ev) => {
    const p = ev.target;
    if (port !== null || !(p instanceof Element)) return;
    ev.stopImmediatePropagation();
    ev.preventDefault();
    doc.removeEventListener('weft-port', takePort, true);
    port = p;
    port.addEventListener('weft-long', onLong);
    port.addEventListener('weft-call', onCall);
  };
  doc.addEventListener('weft-port', takePort, true);
  // When the main-world half ran first, this asks it to offer its port again.
  doc.dispatchEvent(new CustomEvent('weft-ready'));
})();
