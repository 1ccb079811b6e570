import { describe, expect, it } from 'vitest';

import { planAlerts, upcomingAlerts } from '../../ui/timer/alerts';
import { defaultPrefs } from '../../ui/timer/notification-prefs';
import { repairTimerRecord, serialiseTimerRecord } from '../../ui/timer/timer-record';
import { matchArrivals, percentile, summarize } from './lateness.mjs';
import { alertRound, freshRound } from './round_seed.mjs';

/** The round as the program loads it from the stored text. */
const loaded = (record, now) => repairTimerRecord(JSON.parse(JSON.stringify(record)), now);
const marks = (record) => ({ ...record, hasNotified: () => false });
const pick = ({ key, kind, at, body }) => ({ key, kind, at, body });

describe('seeded rounds', () => {
  const firstDue = 1_800_000_000_437;
  const seedAt = firstDue - 12_000;
  const draws = [0, 0.5, 0.999];

  it('make the program plan exactly the alerts the bench waits for', () => {
    let i = 0;
    const { record, alerts } = alertRound(firstDue, seedAt, () => draws[i++]);
    const round = loaded(record, seedAt);
    expect(round.running).toBe(true);
    const planned = planAlerts(round, defaultPrefs()).map(pick).sort((a, b) => a.at - b.at);
    expect(planned).toEqual(alerts.map(pick));
    // Every one of them is still to come when the program starts, none marked as fired.
    expect(upcomingAlerts(marks(round), defaultPrefs(), seedAt + 5_000)).toHaveLength(5);
  });

  it('put the alerts in the next 30 s, well apart', () => {
    let i = 0;
    const { alerts } = alertRound(firstDue, seedAt, () => draws[i++]);
    expect(alerts[0].at).toBe(firstDue);
    expect(alerts.at(-1).at).toBe(firstDue + 30_000);
    for (const [earlier, later] of alerts.slice(1).map((a, k) => [alerts[k], a])) {
      expect(later.at - earlier.at).toBeGreaterThan(5_000);
    }
  });

  it('are stored the way the program writes its record, so it reads them unchanged', () => {
    const { record } = alertRound(firstDue, seedAt);
    expect(serialiseTimerRecord(loaded(record, seedAt))).toBe(JSON.stringify(record));
    expect(serialiseTimerRecord(loaded(freshRound(seedAt), seedAt))).toBe(JSON.stringify(freshRound(seedAt)));
  });

  it('of the CPU reading run with nothing due for the next 15 minutes', () => {
    const round = loaded(freshRound(seedAt), seedAt);
    expect(round.running).toBe(true);
    expect(Math.min(...planAlerts(round, defaultPrefs()).map((a) => a.at))).toBe(seedAt + 900_000);
  });
});

describe('matching notifications to alerts', () => {
  const alerts = [
    { key: 'メインタイマー', kind: 'warning', at: 10_000, body: 'メインタイマー まもなく終了です' },
    { key: '残り10分まで', kind: 'expire', at: 17_000, body: '残り10分まで 終了しました' },
  ];
  const note = (t_ms, body, summary = 'Quillet') => ({ t_ms, summary, body, hints: {} });

  it.each([
    {
      name: 'each alert takes its own notification, in whatever order they came',
      arrivals: [note(17_004.5, '残り10分まで 終了しました'), note(10_012, 'メインタイマー まもなく終了です')],
      lateness: [12, 4.5],
      missing: 0,
      extra: 0,
    },
    {
      name: 'a second delivery of one alert is extra, and the first one counts',
      arrivals: [
        note(10_900, 'メインタイマー まもなく終了です'),
        note(10_003, 'メインタイマー まもなく終了です'),
        note(17_001, '残り10分まで 終了しました'),
      ],
      lateness: [3, 1],
      missing: 0,
      extra: 1,
    },
    {
      name: 'another program’s notification with the same text is no alert of the round',
      arrivals: [note(10_001, 'メインタイマー まもなく終了です', 'Other'), note(17_002, '残り10分まで 終了しました')],
      lateness: [2],
      missing: 1,
      extra: 1,
    },
    { name: 'nothing arrived', arrivals: [], lateness: [], missing: 2, extra: 0 },
  ])('$name', ({ arrivals, lateness, missing, extra }) => {
    const matched = matchArrivals(alerts, arrivals);
    expect(matched.alerts.map((a) => a.latenessMs)).toEqual(lateness);
    expect(matched.missing).toHaveLength(missing);
    expect(matched.extra).toHaveLength(extra);
  });
});

describe('summaries', () => {
  it('take p95 by nearest rank: of 20 alerts, the 19th latest, so one outlier stays out of it', () => {
    const values = Array.from({ length: 20 }, (_, k) => k + 1);
    values[19] = 900;
    expect(percentile(values, 0.95)).toBe(19);
    expect(summarize(values)).toMatchObject({ n: 20, medianMs: 10.5, p95Ms: 19, maxMs: 900, overTarget: 1 });
  });

  it('count only alerts later than the target, not one exactly on it', () => {
    expect(summarize([100, 100.001, -2]).overTarget).toBe(1);
  });

  it('of no alerts have no figures', () => {
    expect(summarize([])).toMatchObject({ n: 0, medianMs: null, p95Ms: null, maxMs: null, overTarget: 0 });
  });
});
