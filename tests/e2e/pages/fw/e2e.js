// Bridge test pages under the real program report to the test server (its reports/NAME.jsonl).
function report(name, value) {
  return fetch('https://panel.tavro.test/__report/' + name, {
    method: 'POST', keepalive: true, body: JSON.stringify(value),
  }).catch(() => {});
}
function param(name) {
  return new URLSearchParams(location.search).get(name);
}
// Every answer of `cmd` as {ok, value} or {ok: false, error}.
function call(cmd, args) {
  return window.weft.core.invoke(cmd, args || {}).then(
    (value) => ({ ok: true, value }), (error) => ({ ok: false, error }));
}
