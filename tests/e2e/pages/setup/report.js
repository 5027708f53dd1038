// Test pages report to the test server: report(name, value) answers a promise.
function report(name, value) {
  return fetch("https://panel.tavro.test/__report/" + name, {
    method: "POST",
    keepalive: true,
    body: JSON.stringify(value)
  }).catch(function () {});
}
function sleep(ms) {
  return new Promise(function (r) { setTimeout(r, ms); });
}
function param(name) {
  return new URLSearchParams(location.search).get(name);
}
