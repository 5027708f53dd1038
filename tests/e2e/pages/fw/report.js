// Framework test pages report through the application's asset scheme: the test's asset provider
// records weft://localhost/__report/NAME/BASE64URL(VALUE).
function report(name, value) {
  const text = typeof value === 'string' ? value : JSON.stringify(value);
  const b64 = btoa(unescape(encodeURIComponent(text))).replace(/\+/g, '-').replace(/\//g, '_');
  const img = new Image();
  img.src = 'weft://localhost/__report/' + name + '/' + b64;
  (window.__reports = window.__reports || []).push(img);
}
