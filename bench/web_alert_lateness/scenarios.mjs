// The tab states the web benchmark measures, and the round each of them waits out.

import { MAIN, roundEndingAt } from '../alert_lateness/round_seed.mjs';

export const SCENARIOS = {
  'hidden-worker': { hidden: true, worker: true },
  'hidden-no-worker': { hidden: true, worker: false },
  visible: { hidden: false, worker: true },
};

/** Every alert within this long of its instant: 1 s with the tab hidden, 100 ms in front. */
export const TARGETS_MS = { hidden: 1000, visible: 100 };

/**
 * Where the hidden round's timers end, in seconds before the end of the hidden time: the first
 * alert in the browser's first minutes, the rest once it has had the tab hidden for five minutes
 * and wakes its timers only about once a minute. The main timer's warning comes 30 s before its end.
 */
const HIDDEN_ENDS_BEFORE_S = { '残り10分まで': 570, '残り5分まで': 330, '残り3分まで': 180, [MAIN]: 0 };
/** The visible round's ends, in seconds after its first alert, the main timer's warning. */
const VISIBLE_ENDS_AFTER_S = { '残り10分まで': 7, '残り5分まで': 14, '残り3分まで': 21, [MAIN]: 30 };

/**
 * The seeded round of a scenario whose alerts fall due from `firstDue` on; with the tab hidden,
 * its main timer ends `hiddenSeconds` after `firstDue` (at least 600). Each
 * end takes a random part of a second of its own, so that no alert shares its phase with a
 * once-a-second timer of the page. `roundStartedAt` must differ between seedings.
 */
export function scenarioRound(name, firstDue, roundStartedAt, hiddenSeconds, random = Math.random) {
  const start = Math.round(firstDue);
  const ends = {};
  if (SCENARIOS[name].hidden) {
    const end = start + hiddenSeconds * 1000;
    for (const [timer, before] of Object.entries(HIDDEN_ENDS_BEFORE_S)) ends[timer] = end - before * 1000;
  } else {
    for (const [timer, after] of Object.entries(VISIBLE_ENDS_AFTER_S)) ends[timer] = start + after * 1000;
  }
  for (const timer of Object.keys(ends)) {
    if (timer !== MAIN) ends[timer] += Math.floor(random() * 1000);
  }
  return roundEndingAt(ends, roundStartedAt);
}
