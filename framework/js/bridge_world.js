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
  const bytes = new Uint8Array(16);
  crypto.getRandomValues(bytes);
  let key = '';
  for (const b of bytes) key += (b < 16 ? '0' : '') + b.toString(16);
  const prefix = key + '\n';
  let port = null;

  // Registers the key as the committed document's, with the document's own address (no page code
  // has run yet); native drops every message without the key.
  native.postMessage('K' + key + location.href);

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
    const done = (text) => {
      polling = false;
      if (typeof text === 'string') take(text);
    };
    native.postMessage(prefix).then(done, done);
  };

  // A message: the calls of one turn of the page, separated by RS, each of them id, the command as
  // JSON text and the arguments (JSON text, or "B" + base64) on lines of their own.
  const onCall = (ev) => {
    const d = ev.detail;
    if (typeof d !== 'string' || d.length === 0) return;
    // Native drops a message it cannot take without a reply (WebKit then answers undefined): its
    // calls fail instead of waiting forever.
    const answer = (text) => {
      if (typeof text === 'string' && take(text)) return;
      let list = '';
      for (const call of d.split('\x1e')) {
        const id = call.slice(0, call.indexOf('\n'));
        if (/^[0-9]{1,15}$/.test(id)) list += (list ? ',[' : '[') + id + ',0,' + dropped + ']';
      }
      toPort('[' + list + ']');
    };
    native.postMessage(prefix + d).then(answer, answer);
  };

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
    port.addEventListener('weft-call', onCall);
  };
  doc.addEventListener('weft-port', takePort, true);
  // When the main-world half ran first, this asks it to offer its port again.
  doc.dispatchEvent(new CustomEvent('weft-ready'));
})();
