#!/usr/bin/env node
// How late the web edition's notifications come in Debian's Chromium with the tab in the
// background for a whole round (over ten minutes, so that the browser's strongest throttling is
// in force), with and without the service worker controlling the page, and with the tab in front;
// and how much CPU the browser uses while the tab is hidden. See bench/README.md, "Web alert
// lateness and CPU".
//
//   node bench/web_alert_lateness.mjs [--hidden-seconds 660] [--scenarios hidden-worker,hidden-no-worker,visible]
//                                     [--build build] [--no-save]

import os from 'node:os';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { parseArgs } from 'node:util';

import { startStaticServer } from '../tests/e2e/web/static-server.js';
import { seedOnFirstLoad } from '../tests/e2e/web/harness.js';
import { PlainBrowser, blockServiceWorkers, hideBehindNewTab, recordNotifications } from '../tests/e2e/web/plain-browser.js';
import { matchArrivals, summarize } from './alert_lateness/lateness.mjs';
import { ONBOARDING_KEY, TIMER_STATE_KEY } from './alert_lateness/round_seed.mjs';
import { browserCpu, browserTicks } from './web_alert_lateness/browser_cpu.mjs';
import { SCENARIOS, TARGETS_MS, scenarioRound } from './web_alert_lateness/scenarios.mjs';
import { recordedPath, repoRoot, saveResult } from './results.mjs';

/** From seeding the round to its first alert: the page loads, its worker takes over, the tab is hidden. */
const LEAD_MS = 15_000;
/** The tab must be in its state this long before the first alert, or the run does not count. */
const MIN_STATE_MARGIN_MS = 2_000;
/** After the state is set, time before the CPU reading starts. */
const CPU_SETTLE_MS = 5_000;
/** Wait after the last alert's due instant for stragglers and second deliveries. */
const GRACE_MS = 5_000;

const delay = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function options() {
  const { values } = parseArgs({
    options: {
      build: { type: 'string', default: path.join(repoRoot, 'build') },
      scenarios: { type: 'string', default: Object.keys(SCENARIOS).join(',') },
      'hidden-seconds': { type: 'string', default: '660' },
      'no-save': { type: 'boolean', default: false },
      label: { type: 'string', default: '' },
      help: { type: 'boolean', short: 'h', default: false },
    },
  });
  if (values.help) {
    console.log(
      'usage: node bench/web_alert_lateness.mjs [--build DIR] [--scenarios ' +
        Object.keys(SCENARIOS).join(',') +
        ']\n                                         [--hidden-seconds S] [--label TEXT] [--no-save]',
    );
    process.exit(0);
  }
  const scenarios = values.scenarios.split(',').filter(Boolean);
  const hiddenSeconds = Number(values['hidden-seconds']);
  if (!scenarios.length || scenarios.some((s) => !(s in SCENARIOS)) || !(hiddenSeconds >= 600)) {
    console.error(`error: --scenarios takes ${Object.keys(SCENARIOS).join(', ')}; --hidden-seconds at least 600`);
    process.exit(2);
  }
  return { build: path.resolve(values.build), scenarios, hiddenSeconds, label: values.label, save: !values['no-save'] };
}

/** One scenario in a browser of its own: seed, load, set the tab's state, wait out the round. */
async function runScenario(name, settings) {
  const scenario = SCENARIOS[name];
  const server = await startStaticServer(settings.build, { policy: { connect: [], frames: [] } });
  const browser = await PlainBrowser.launch();
  const run = { scenario: name, ok: false, problems: [] };
  try {
    await browser.grantNotifications(server.origin);
    const tab = await browser.newTab();
    const seededAt = Date.now();
    const { record, alerts } = scenarioRound(name, seededAt + LEAD_MS, seededAt, settings.hiddenSeconds);
    await tab.addInitScript(seedOnFirstLoad, { [TIMER_STATE_KEY]: JSON.stringify(record), [ONBOARDING_KEY]: '1' });
    await tab.addInitScript(recordNotifications);
    if (!scenario.worker) await tab.addInitScript(blockServiceWorkers);
    await tab.goto(`${server.origin}/app?page=timer`);
    if (scenario.worker) await tab.waitFor(() => navigator.serviceWorker.controller !== null);
    run.permission = await tab.evaluate(() => Notification.permission);
    run.controlled = await tab.evaluate(() => navigator.serviceWorker?.controller != null);
    if (scenario.hidden) await hideBehindNewTab(browser, tab);
    const stateAt = Date.now();
    run.visibility = await tab.evaluate(() => document.visibilityState);
    if (alerts[0].at - stateAt < MIN_STATE_MARGIN_MS) run.problems.push('the tab was not in its state in time');

    await delay(CPU_SETTLE_MS);
    const cpuStart = { at: Date.now(), ticks: browserTicks(browser.pid) };
    const last = alerts.at(-1).at;
    await delay(Math.max(0, last - Date.now()));
    const cpuEnd = { at: Date.now(), ticks: browserTicks(browser.pid) };
    run.cpu = browserCpu(cpuStart.ticks, cpuEnd.ticks, (cpuEnd.at - cpuStart.at) / 1000);
    await delay(GRACE_MS);

    run.visibilityAtEnd = await tab.evaluate(() => document.visibilityState);
    run.stateSeconds = Math.round((last - stateAt) / 1000);
    const arrivals = await tab.evaluate(() => /** @type {any} */ (window).quilletShown);
    const { alerts: matched, missing, extra } = matchArrivals(alerts, arrivals);
    Object.assign(run, { alerts: matched, missing, extra });
    if (run.visibilityAtEnd !== run.visibility) run.problems.push(`the tab became ${run.visibilityAtEnd}`);
    if (run.visibility !== (scenario.hidden ? 'hidden' : 'visible')) run.problems.push(`the tab was ${run.visibility}`);
    if (run.permission !== 'granted') run.problems.push(`permission ${run.permission}`);
    if (run.controlled !== scenario.worker) run.problems.push(run.controlled ? 'a worker controlled the page' : 'no worker controlled the page');
    if (missing.length) run.problems.push(`${missing.length} alert(s) missing`);
    if (extra.length) run.problems.push(`${extra.length} extra notification(s)`);
    run.ok = run.problems.length === 0;
  } catch (error) {
    run.problems.push(String(error?.stack ?? error));
  } finally {
    await browser.close();
    await server.close();
  }
  return run;
}

function report(runs) {
  const lines = [
    '                                   lateness, ms                          CPU % of one core',
    'scenario            n  missing   median      max  over target   state     tab   browser',
    '-'.repeat(88),
  ];
  for (const run of runs) {
    const target = TARGETS_MS[SCENARIOS[run.scenario].hidden ? 'hidden' : 'visible'];
    const s = summarize((run.alerts ?? []).map((a) => a.latenessMs), target);
    const f = (x) => (x === null || x === undefined ? '-' : String(Math.round(x)));
    lines.push(
      `${run.scenario.padEnd(18)}${String(s.n).padStart(3)}${String(run.missing?.length ?? '-').padStart(9)}` +
        `${f(s.medianMs).padStart(9)}${f(s.maxMs).padStart(9)}${`${s.overTarget} >${target}`.padStart(13)}` +
        `${String(run.visibility ?? '-').padStart(8)}${String(run.cpu?.renderers ?? '-').padStart(8)}${String(run.cpu?.percent ?? '-').padStart(10)}`,
    );
    for (const a of run.alerts ?? []) {
      lines.push(`    ${a.body.padEnd(26)} due +${((a.at - run.alerts[0].at) / 1000).toFixed(1).padStart(6)} s  late ${a.latenessMs} ms`);
    }
    for (const problem of run.problems) lines.push(`    problem: ${problem}`);
  }
  return lines.join('\n');
}

function commit() {
  try {
    return execFileSync('git', ['rev-parse', '--short', 'HEAD'], { cwd: repoRoot, encoding: 'utf8' }).trim();
  } catch {
    return null;
  }
}

async function main() {
  const settings = options();
  const loadBefore = os.loadavg();
  console.log(`running ${settings.scenarios.join(', ')} side by side; about ${Math.ceil(settings.hiddenSeconds / 60) + 1} minutes`);
  // Each scenario has a browser of its own, so they run side by side and one CPU reading never
  // holds another's tab.
  const runs = await Promise.all(settings.scenarios.map((name) => runScenario(name, settings)));
  const loadAfter = os.loadavg();
  console.log(report(runs));
  console.log(`\nload average before ${loadBefore[0].toFixed(2)}, after ${loadAfter[0].toFixed(2)} (1 min; ${os.cpus().length} CPUs)`);
  if (settings.save) {
    const date = new Date();
    // A label keeps two results of one day apart (a build before a change, and after).
    saveResult(
      settings.label ? `web_alert_lateness-${settings.label}` : 'web_alert_lateness',
      {
        date: date.toISOString(),
        label: settings.label,
        machine: {
          cpus: os.cpus().length,
          kernel: os.release(),
          chromium: execFileSync('/usr/bin/chromium', ['--version'], { encoding: 'utf8' }).trim(),
          loadAverage_1_5_15_before: loadBefore,
          loadAverage_1_5_15_after: loadAfter,
        },
        commit: commit(),
        settings: { ...settings, build: recordedPath(settings.build), leadMs: LEAD_MS, graceMs: GRACE_MS, targetsMs: TARGETS_MS },
        summary: Object.fromEntries(
          runs.map((run) => [
            run.scenario,
            summarize(
              (run.alerts ?? []).map((a) => a.latenessMs),
              TARGETS_MS[SCENARIOS[run.scenario].hidden ? 'hidden' : 'visible'],
            ),
          ]),
        ),
        runs,
      },
      date,
    );
  }
  process.exitCode = runs.every((run) => run.ok) ? 0 : 1;
}

await main();
