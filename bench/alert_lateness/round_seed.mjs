// Timer records that make the program raise alerts soon after it starts. The program restores a
// running round from its record at start and arms one timer per alert, so a record whose start
// instants lie 15 to 25 minutes in the past puts every alert of the round a few seconds ahead.

export const TIMER_STATE_KEY = 'quillet:timer-state';
export const ONBOARDING_KEY = 'quillet-onboarding-completed';

export const LIMIT_S = 1500;
/** The default advance notice: the main timer's warning comes this long before its end. */
export const WARNING_BEFORE_S = 30;
export const ALERT_TITLE = 'Quillet';

export const MAIN = 'メインタイマー';
/** Timer names in the order the program walks them, with their durations under LIMIT_S. */
export const TIMERS = [
  { name: MAIN, durationS: LIMIT_S },
  { name: '残り10分まで', durationS: LIMIT_S - 600 },
  { name: '残り5分まで', durationS: LIMIT_S - 300 },
  { name: '残り3分まで', durationS: LIMIT_S - 180 },
];

/** Where each sub-timer's end falls after the main timer's warning (ms, before the jitter). */
const SUB_TIMER_OFFSETS_MS = { '残り10分まで': 7_000, '残り5分まで': 14_000, '残り3分まで': 21_000 };

/** @param {string} name @param {string} kind */
export const alertBody = (name, kind) => `${name} ${kind === 'warning' ? 'まもなく終了です' : '終了しました'}`;

/** @param {Record<string, number>} startedAt @param {number} roundStartedAt */
function record(startedAt, roundStartedAt) {
  return {
    running: true,
    baseSeconds: LIMIT_S,
    round: 1,
    timers: Object.fromEntries(
      TIMERS.map(({ name }) => [name, { startedAt: startedAt[name], pausedRemaining: null }]),
    ),
    notified: {},
    roundStartedAt,
  };
}

/**
 * A running round whose timers end at `ends` (ms since the epoch, by timer name; the main
 * timer's warning comes WARNING_BEFORE_S before its end). `roundStartedAt` must differ between
 * seedings: the round token ties alert marks to one round. Returns the record and the alerts it
 * makes due, in due order.
 * @param {Record<string, number>} ends
 * @param {number} roundStartedAt
 */
export function roundEndingAt(ends, roundStartedAt) {
  /** @param {string} name */
  const endOf = (name) => {
    const end = ends[name];
    if (end === undefined) throw new Error(`no end given for ${name}`);
    return end;
  };
  const startedAt = Object.fromEntries(TIMERS.map(({ name, durationS }) => [name, endOf(name) - durationS * 1000]));
  const alerts = [
    { key: MAIN, kind: 'warning', at: endOf(MAIN) - WARNING_BEFORE_S * 1000 },
    ...TIMERS.map(({ name }) => ({ key: name, kind: 'expire', at: endOf(name) })),
  ]
    .map((a) => ({ ...a, body: alertBody(a.key, a.kind) }))
    .sort((a, b) => a.at - b.at);
  return { record: record(startedAt, roundStartedAt), alerts };
}

/**
 * A running round whose five alerts fall due from `firstDue` (ms since the epoch) on: the main
 * timer's warning at `firstDue`, the three sub-timers' ends about 7, 14 and 21 s later and the
 * main timer's end 30 s later. Each sub-timer's end gets a random part of a second of its own,
 * so the alerts do not share their phase against any once-a-second timer of the page.
 * @param {number} firstDue
 * @param {number} roundStartedAt
 */
export function alertRound(firstDue, roundStartedAt, random = Math.random) {
  const due = Math.round(firstDue);
  /** @type {Record<string, number>} */
  const ends = { [MAIN]: due + WARNING_BEFORE_S * 1000 };
  for (const [name, offset] of Object.entries(SUB_TIMER_OFFSETS_MS)) {
    ends[name] = due + offset + Math.floor(random() * 1000);
  }
  return roundEndingAt(ends, roundStartedAt);
}

/**
 * A round started at `now` with the whole limit ahead: it runs and raises nothing for 15 min.
 * @param {number} now
 */
export function freshRound(now) {
  return record(Object.fromEntries(TIMERS.map(({ name }) => [name, now])), now);
}
