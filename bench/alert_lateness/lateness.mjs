// Pairs the notifications that reached the bus with the alerts a round was due to raise, and
// sums up how late they came.

import { ALERT_TITLE } from './round_seed.mjs';

export const TARGET_MS = 100;

/**
 * Each expected alert ({ key, kind, body, at }) takes the earliest unused notification with
 * the alerts' title and its body. Notifications ({ t_ms, summary, body, hints }) left over are
 * `extra`: a second delivery of one alert, or one that belongs to no alert of the round.
 */
export function matchArrivals(expected, arrivals) {
  const unused = [...arrivals].sort((a, b) => a.t_ms - b.t_ms);
  const alerts = [];
  const missing = [];
  for (const alert of expected) {
    const index = unused.findIndex((n) => n.summary === ALERT_TITLE && n.body === alert.body);
    if (index < 0) {
      missing.push(alert);
      continue;
    }
    const [arrival] = unused.splice(index, 1);
    alerts.push({
      ...alert,
      arrivalMs: arrival.t_ms,
      latenessMs: round3(arrival.t_ms - alert.at),
      sound: arrival.hints?.['sound-name'] ?? null,
      pid: arrival.pid ?? null,
    });
  }
  return { alerts, missing, extra: unused };
}

const round3 = (x) => Math.round(x * 1000) / 1000;

/** The value below which `fraction` of the sorted values lie (nearest rank). */
export function percentile(sorted, fraction) {
  if (sorted.length === 0) return null;
  const rank = Math.ceil(fraction * sorted.length);
  return sorted[Math.min(sorted.length, Math.max(1, rank)) - 1];
}

export function median(values) {
  if (values.length === 0) return null;
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

/** n, min, median, p95, max and the count later than the target, from latenesses in ms. */
export function summarize(latenesses, targetMs = TARGET_MS) {
  const sorted = [...latenesses].sort((a, b) => a - b);
  return {
    n: sorted.length,
    minMs: sorted.length ? sorted[0] : null,
    medianMs: sorted.length ? round3(median(sorted)) : null,
    p95Ms: percentile(sorted, 0.95),
    maxMs: sorted.length ? sorted[sorted.length - 1] : null,
    overTarget: sorted.filter((x) => x > targetMs).length,
  };
}
