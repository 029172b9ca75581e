// Fills the table in from the API every interval; without this script the
// page stays as it was served.
(function () {
  'use strict';
  var body = document.body;
  var api = body.dataset.api;
  var interval = Math.max(1, Number(body.dataset.interval) || 5) * 1000;
  var updates = 0;
  var lastUpdate = Date.now();

  function ageText(seconds) {
    if (seconds === null || seconds === undefined) return '\u2014';
    if (seconds < 90) return Math.round(seconds) + ' s';
    if (seconds < 5400) return Math.round(seconds / 60) + ' min';
    return Math.round(seconds / 3600) + ' h';
  }

  function fill(row, meter) {
    row.querySelectorAll('[data-q]').forEach(function (cell) {
      cell.textContent = meter.shown[Number(cell.dataset.q)];
    });
    row.querySelectorAll('[data-f]').forEach(function (cell) {
      var field = cell.dataset.f;
      var value = field === 'age_s' ? ageText(meter.age_s) : meter[field];
      cell.textContent = value === null || value === undefined ? '\u2014' : value;
    });
    row.dataset.status = meter.status;
    row.classList.toggle('old', meter.age_s === null || meter.age_s > 2 * interval / 1000);
  }

  function apply(data) {
    var meters = data.meters || [data];
    var byName = {};
    meters.forEach(function (meter) { byName[meter.name] = meter; });
    document.querySelectorAll('[data-meter]').forEach(function (row) {
      var meter = byName[row.dataset.meter];
      if (meter) fill(row, meter);
    });
    updates += 1;
    lastUpdate = Date.now();
    document.getElementById('updates').textContent = updates;
    var time = data.time || (data.reading && data.reading.time);
    if (time) document.getElementById('updated').textContent = time.replace('T', ' ').slice(0, 19);
  }

  function tick() {
    fetch(api, { cache: 'no-store', credentials: 'same-origin' })
      .then(function (reply) { return reply.ok ? reply.json() : Promise.reject(reply.status); })
      .then(apply)
      .catch(function () {})
      .then(function () {
        document.getElementById('stale').hidden = Date.now() - lastUpdate <= 2 * interval;
        setTimeout(tick, interval);
      });
  }

  setTimeout(tick, interval);
})();
