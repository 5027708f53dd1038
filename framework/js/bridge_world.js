// The bridge's private half: runs in the framework's own script world of the top frame only, where
// page code and sub-frames cannot reach it. It holds this document's key and the native handler.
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

  // Registers the key as the committed document's; native drops every message without it.
  native.postMessage('K' + key);

  // Answers reuse one event object (see the main-world half), unless one is being dispatched.
  const answerEvent = new CustomEvent('weft-answer');
  let answering = false;
  const answer = (id, text) => {
    if (typeof text !== 'string') return;
    const detail = prefix + id + '\n' + text;
    if (answering) {
      doc.dispatchEvent(new CustomEvent('weft-answer', { detail }));
      return;
    }
    answering = true;
    try {
      answerEvent.initCustomEvent('weft-answer', false, false, detail);
      doc.dispatchEvent(answerEvent);
    } finally {
      answering = false;
    }
  };

  // A call: key, id, the command as JSON text, then the arguments (JSON text, or "B" + base64).
  doc.addEventListener('weft-call', (ev) => {
    const d = ev.detail;
    if (typeof d !== 'string' || !d.startsWith(prefix)) return;
    ev.stopImmediatePropagation();
    const end = d.indexOf('\n', prefix.length);
    if (end < 0) return;
    const id = d.slice(prefix.length, end);
    native.postMessage(d).then((text) => answer(id, text), () => {});
  }, true);

  // Events from native: the text is JSON {event, ids, payload}.
  Object.defineProperty(window, 'weftDeliver', {
    value: (text) => doc.dispatchEvent(new CustomEvent('weft-event', { detail: prefix + text })),
  });

  // Hands the key to the main-world bridge, whichever of the two scripts runs first.
  const give = () => doc.dispatchEvent(new CustomEvent('weft-key', { detail: key, cancelable: true }));
  if (give()) {
    const hello = () => {
      doc.removeEventListener('weft-hello', hello, true);
      give();
    };
    doc.addEventListener('weft-hello', hello, true);
  }
})();
