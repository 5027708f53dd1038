// Framework test pages served by the test server report to it on their own origin; the test's
// Reports read its reports/NAME.jsonl (the asset scheme answers only the application's own pages).
function report(name, value) {
  const text = typeof value === 'string' ? value : JSON.stringify(value);
  fetch('/__report/' + name, { method: 'POST', keepalive: true, body: text }).catch(() => {});
}
