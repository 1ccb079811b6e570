import { describe, expect, it } from 'vitest';

import { planAlerts } from '../../ui/timer/alerts';
import { defaultPrefs } from '../../ui/timer/notification-prefs';
import { repairTimerRecord } from '../../ui/timer/timer-record';
import { processKind } from './browser_cpu.mjs';
import { scenarioRound } from './scenarios.mjs';

const pick = ({ key, kind, at, body }) => ({ key, kind, at, body });

describe('the web scenarios\' rounds', () => {
  const firstDue = 1_800_000_000_000;
  const seededAt = firstDue - 15_000;

  it.each(['hidden-worker', 'visible'])('make the page plan exactly the alerts the bench waits for: %s', (name) => {
    const { record, alerts } = scenarioRound(name, firstDue, seededAt, 660, () => 0.5);
    const round = repairTimerRecord(JSON.parse(JSON.stringify(record)), seededAt);
    expect(planAlerts(round, defaultPrefs()).map(pick).sort((a, b) => a.at - b.at)).toEqual(alerts.map(pick));
  });

  it('with the tab hidden, end the round after the hidden time and put most alerts past five minutes', () => {
    const { alerts } = scenarioRound('hidden-no-worker', firstDue, seededAt, 660, () => 0);
    expect(alerts[0].at).toBeGreaterThanOrEqual(firstDue);
    expect(alerts.at(-1).at).toBe(firstDue + 660_000);
    expect(alerts.filter((a) => a.at - firstDue > 300_000)).toHaveLength(4);
  });
});

describe('Chromium process kinds', () => {
  it.each([
    ['/usr/lib/chromium/chromium --type=renderer --enable-features=X', 'renderer'],
    ['/usr/lib/chromium/chromium\0--type=gpu-process\0--no-sandbox', 'gpu-process'],
    ['/usr/lib/chromium/chromium --headless --user-data-dir=/tmp/p', 'browser'],
  ])('%s is a %s process', (cmdline, kind) => {
    expect(processKind(cmdline)).toBe(kind);
  });
});
