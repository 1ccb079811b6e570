#!/usr/bin/env node
// How late the round timer's notifications reach the notification service, with the window
// visible, covered by another window and minimised, and how much CPU the program uses while a
// round runs. See bench/README.md, "Alert lateness and CPU".
//
//   node bench/alert_lateness.mjs [--program out/quillet] [--alerts 20] [--cpu-seconds 60]
//                                 [--states visible,covered,minimised] [--no-cpu] [--no-save]

import { execFileSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { parseArgs } from 'node:util';

import { App, Environment, Profile, repoRoot } from '../tests/e2e/desktop/harness.mjs';
import { TARGET_MS, matchArrivals, summarize } from './alert_lateness/lateness.mjs';
import { NotifyArrivals } from './alert_lateness/notify_arrivals.mjs';
import { cpuBetween, treeTicks } from './alert_lateness/process_cpu.mjs';
import { PlainProgram } from './alert_lateness/program.mjs';
import { ONBOARDING_KEY, TIMER_STATE_KEY, alertRound } from './alert_lateness/round_seed.mjs';
import { STATES, enterState, isInState, windowState } from './alert_lateness/window_states.mjs';
import { recordedPath, saveResult } from './results.mjs';

const ALERTS_PER_ROUND = 5;
/** From writing the record to the first alert: the program restarts and the state is set up in it. */
const LEAD_MS = 12_000;
/** The state must be in place this long before the first alert, or the round does not count. */
const MIN_STATE_MARGIN_MS = 2_000;
/** After the window maps, time for the page to load and hand its alerts over. */
const SETTLE_MS = 2_500;
/** Wait after the last alert's due instant for stragglers and second deliveries. */
const GRACE_MS = 3_000;
const CPU_STATES = ['visible', 'minimised'];
const CPU_SETTLE_MS = 5_000;
const CPU_SLICE_S = 10;

const delay = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function options() {
  const { values } = parseArgs({
    options: {
      program: { type: 'string', default: path.join(repoRoot, 'out', 'quillet') },
      floor: { type: 'string', default: path.join(repoRoot, 'out', 'bench', 'floor') },
      alerts: { type: 'string', default: '20' },
      states: { type: 'string', default: STATES.join(',') },
      'cpu-seconds': { type: 'string', default: '60' },
      'no-cpu': { type: 'boolean', default: false },
      'no-save': { type: 'boolean', default: false },
      help: { type: 'boolean', short: 'h', default: false },
    },
  });
  if (values.help) {
    console.log(
      'usage: node bench/alert_lateness.mjs [--program PATH] [--floor PATH] [--alerts N] [--states visible,covered,minimised]\n' +
        '                                    [--cpu-seconds S] [--no-cpu] [--no-save]',
    );
    process.exit(0);
  }
  const states = values.states.split(',').filter(Boolean);
  const unknown = states.filter((s) => !STATES.includes(s));
  const alerts = Number(values.alerts);
  const cpuSeconds = Number(values['cpu-seconds']);
  if (unknown.length || !states.length || !(alerts >= 1) || !(cpuSeconds >= CPU_SLICE_S)) {
    console.error(`error: --states takes ${STATES.join(', ')}; --alerts at least 1; --cpu-seconds at least ${CPU_SLICE_S}`);
    process.exit(2);
  }
  return {
    program: path.resolve(values.program),
    floor: path.resolve(values.floor),
    states,
    alerts,
    cpuSeconds,
    cpu: !values['no-cpu'],
    save: !values['no-save'],
  };
}

/** Windows come and go while the program starts; a query that meets one going fails once. */
async function nativeWindowId(app) {
  try {
    return (await app.nativeWindow()).id;
  } catch {
    await delay(200);
    return (await app.nativeWindow()).id;
  }
}

/**
 * Starts the program under WebDriver in `profile`, runs `inspect(app, windowId)` if given,
 * writes the entries that `items()` gives then to its localStorage and quits it once the write
 * has reached the disk. Resolves with what `inspect` gave.
 */
async function writeStorage(environment, profile, program, items, inspect) {
  const app = await App.launch(environment, profile, { program });
  try {
    await app.waitForPage();
    const inspected = inspect ? await inspect(app, await nativeWindowId(app)) : undefined;
    const stored = await app.browser.execute((entries) => {
      for (const [key, value] of entries) localStorage.setItem(key, value);
      return entries.every(([key, value]) => localStorage.getItem(key) === value);
    }, Object.entries(items()));
    if (!stored) throw new Error('localStorage did not keep the seeded values');
    // localStorage reaches the disk within about half a second of a write.
    await delay(800);
    return inspected;
  } finally {
    await app.terminate();
  }
}

/** What the page itself says about its visibility in window state `name`. */
async function pageVisibility(environment, app, windowId, name) {
  const { undo } = await enterState(environment, windowId, name);
  try {
    await delay(700);
    return await app.browser.execute(() => document.visibilityState);
  } finally {
    await undo();
  }
}

let lastRoundStart = 0;
/** A start instant for the seeded round that no earlier round of this run used. */
function newRoundStart(now) {
  lastRoundStart = Math.max(now, lastRoundStart + 1);
  return lastRoundStart;
}

async function alertRun(environment, arrivals, settings, state, probeVisibility) {
  const profile = await Profile.create(environment);
  let seeded;
  let now;
  const seed = () => {
    // The first alert's part of a second is random, so that the alerts fall at every phase of
    // any once-a-second timer of the page.
    now = Date.now();
    seeded = alertRound(now + LEAD_MS + Math.floor(Math.random() * 1000), newRoundStart(now));
    return { [TIMER_STATE_KEY]: JSON.stringify(seeded.record), [ONBOARDING_KEY]: '1' };
  };
  const probe = probeVisibility ? (app, windowId) => pageVisibility(environment, app, windowId, state) : undefined;
  const visibility = await writeStorage(environment, profile, settings.program, seed, probe);

  const from = Date.now();
  const program = await PlainProgram.start(environment, profile, settings.program);
  let tree = new Set([program.pid]);
  const first = seeded.alerts[0].at;
  const last = seeded.alerts[seeded.alerts.length - 1].at;
  const run = { state, seededAt: now, windowMappedAt: program.mappedAt, visibility, ok: false };
  try {
    await delay(Math.max(0, Math.min(SETTLE_MS, first - MIN_STATE_MARGIN_MS - Date.now() - 1000)));
    const { observed, undo } = await enterState(environment, program.windowId, state);
    run.stateAt = Date.now();
    run.stateBefore = observed;
    tree = new Set(treeTicks(program.pid).keys());
    try {
      await delay(Math.max(0, last + GRACE_MS - Date.now()));
      run.stateAfter = await windowState(environment, program.windowId);
    } finally {
      await undo();
    }
  } finally {
    await program.stop();
  }
  // Only this program's calls: a program of an earlier round that outlived it must not count.
  const received = arrivals.between(from);
  const foreign = received.filter((n) => n.pid !== null && !tree.has(n.pid));
  const matched = matchArrivals(seeded.alerts, received.filter((n) => !foreign.includes(n)));
  Object.assign(run, matched, { foreign });
  run.stateMarginMs = first - run.stateAt;
  const problems = [];
  if (run.stateMarginMs < MIN_STATE_MARGIN_MS) problems.push(`state set only ${run.stateMarginMs} ms before the first alert`);
  if (!isInState(state, run.stateAfter)) problems.push(`window left the ${state} state: ${JSON.stringify(run.stateAfter)}`);
  if (matched.missing.length) problems.push(`missing: ${matched.missing.map((a) => a.body).join(', ')}`);
  if (matched.extra.length) problems.push(`extra: ${matched.extra.map((n) => n.body).join(', ')}`);
  if (foreign.length) problems.push(`${foreign.length} notifications from other processes`);
  run.loadAverage1 = os.loadavg()[0];
  run.ok = problems.length === 0;
  run.problems = problems;
  if (matched.missing.length) run.programOutput = program.output.trim().split('\n').slice(-30);
  return run;
}

/** CPU of `program`'s tree over `seconds` in slices, as { percent, byName, slices }. */
async function readCpu(program, seconds) {
  const start = treeTicks(program.pid);
  const startedAt = performance.now();
  const slices = [];
  let previous = start;
  for (let elapsed = 0; elapsed < seconds; elapsed += CPU_SLICE_S) {
    const slice = Math.min(CPU_SLICE_S, seconds - elapsed);
    const sliceStart = performance.now();
    await delay(slice * 1000);
    const reading = treeTicks(program.pid);
    slices.push(cpuBetween(previous, reading, (performance.now() - sliceStart) / 1000).percent);
    previous = reading;
  }
  return { ...cpuBetween(start, previous, (performance.now() - startedAt) / 1000), slices };
}

/**
 * Where the timer page's start button is, in the coordinates of the window's area: the page fills
 * the window below whatever the toolkit draws above it.
 */
async function startButtonAt(app) {
  const page = await app.browser.execute(() => {
    const button = [...document.querySelectorAll('button')].find((b) => b.textContent.trim() === 'スタート');
    const box = button?.getBoundingClientRect();
    return box && { x: box.x + box.width / 2, y: box.y + box.height / 2, innerHeight: window.innerHeight };
  });
  if (!page) throw new Error('the timer page shows no start button');
  const { height } = await app.nativeWindow();
  return { x: page.x, y: page.y + (height - page.innerHeight) };
}

/** The stored round, read in the program itself under WebDriver. */
async function storedRound(environment, profile, program) {
  const app = await App.launch(environment, profile, { program });
  try {
    await app.waitForPage();
    return await app.browser.execute((key) => JSON.parse(localStorage.getItem(key) ?? 'null'), TIMER_STATE_KEY);
  } finally {
    await app.terminate();
  }
}

/**
 * CPU while a round runs that the user started with the start button, as at an event: the press
 * also opens the alert tone's audio output.
 */
async function cpuRun(environment, arrivals, settings, state) {
  const profile = await Profile.create(environment);
  const now = Date.now();
  const startButton = await writeStorage(environment, profile, settings.program, () => ({ [ONBOARDING_KEY]: '1' }),
    startButtonAt);
  const program = await PlainProgram.start(environment, profile, settings.program);
  let reading;
  try {
    await delay(CPU_SETTLE_MS);
    await environment.click(program.windowId, startButton.x, startButton.y);
    // The first seconds of a round run code for the first time and are not what a round costs.
    await delay(CPU_SETTLE_MS);
    const { observed, undo } = await enterState(environment, program.windowId, state);
    try {
      await delay(2_000);
      const total = await readCpu(program, settings.cpuSeconds);
      const stateAfter = await windowState(environment, program.windowId);
      const problems = [];
      if (!isInState(state, stateAfter)) problems.push(`window left the ${state} state`);
      if (!program.running()) problems.push('the program ended during the reading');
      const stray = arrivals.between(now);
      if (stray.length) problems.push(`${stray.length} notifications during a round with none due`);
      reading = { state, seconds: settings.cpuSeconds, ...total, stateBefore: observed, stateAfter, problems };
    } finally {
      await undo();
    }
  } finally {
    await program.stop();
  }
  const round = await storedRound(environment, profile, settings.program);
  if (!round?.running) reading.problems.push('the press on start did not start the round');
  return { ...reading, ok: !reading.problems.length };
}

/**
 * The same reading of the floor program showing a one-line clock that changes once a second,
 * visible: what WebKit itself costs for one small update a second on this machine, which the
 * program's figure is read against.
 */
async function floorCpuRun(environment, settings) {
  const floor = await PlainProgram.start(environment, await Profile.create(environment), settings.floor, {
    args: ['--clock'],
    title: 'floor',
  });
  try {
    await delay(CPU_SETTLE_MS + 2_000);
    const total = await readCpu(floor, settings.cpuSeconds);
    return { state: 'floor', seconds: settings.cpuSeconds, ...total, ok: floor.running(), problems: floor.running() ? [] : ['the floor ended during the reading'] };
  } finally {
    await floor.stop();
  }
}

function fixed(value, digits = 1) {
  return value === null || value === undefined ? '-' : value.toFixed(digits);
}

function report(summary, cpu) {
  const lines = [''];
  const header = `${'window'.padEnd(11)}${'n'.padStart(4)}${'missing'.padStart(9)}${'median'.padStart(9)}` +
    `${'p95'.padStart(9)}${'max'.padStart(9)}${`>${TARGET_MS}ms`.padStart(8)}${'page'.padStart(10)}${'CPU %'.padStart(8)}`;
  lines.push(`${''.padEnd(32)}lateness, ms`);
  lines.push(header, '-'.repeat(header.length));
  for (const [state, s] of Object.entries(summary)) {
    lines.push(
      `${state.padEnd(11)}${String(s.n).padStart(4)}${String(s.missing).padStart(9)}${fixed(s.medianMs).padStart(9)}` +
        `${fixed(s.p95Ms).padStart(9)}${fixed(s.maxMs).padStart(9)}${String(s.overTarget).padStart(8)}` +
        `${(s.visibility ?? '-').padStart(10)}${fixed(cpu[state]?.percent, 2).padStart(8)}`,
    );
  }
  lines.push('');
  for (const [state, s] of Object.entries(summary)) {
    if (s.early) lines.push(`note: ${s.early} ${state} alerts arrived before their due instant`);
    if (s.roundsNotCounted) lines.push(`note: ${s.roundsNotCounted} of ${s.rounds} ${state} rounds did not count (see above)`);
  }
  for (const [state, c] of Object.entries(cpu)) {
    const parts = Object.entries(c.byName)
      .sort((a, b) => b[1] - a[1])
      .map(([name, percent]) => `${name} ${percent.toFixed(2)}`);
    lines.push(`CPU ${state} over ${c.seconds} s, % of one core: ${c.percent.toFixed(2)} (${parts.join(', ')}); ` +
      `${CPU_SLICE_S}-s slices ${c.slices.map((x) => x.toFixed(1)).join(' ')}`);
  }
  return lines.join('\n');
}

function commit() {
  try {
    return execFileSync('git', ['-C', repoRoot, 'rev-parse', '--short', 'HEAD'], { encoding: 'utf8' }).trim();
  } catch {
    return null;
  }
}

function webkitVersion() {
  try {
    return execFileSync('pkg-config', ['--modversion', 'webkit2gtk-4.1'], { encoding: 'utf8' }).trim();
  } catch {
    return null;
  }
}

async function main() {
  const settings = options();
  const rounds = Math.ceil(settings.alerts / ALERTS_PER_ROUND);
  const loadBefore = os.loadavg();
  const environment = await Environment.start();
  const runs = [];
  const cpu = {};
  let arrivals;
  try {
    await environment.startWindowManager();
    arrivals = await NotifyArrivals.start(environment);
    console.log(`${settings.program}: ${rounds} rounds of ${ALERTS_PER_ROUND} alerts per window state, states alternating`);
    const probed = new Set();
    for (let round = 1; round <= rounds; round++) {
      for (const state of settings.states) {
        const run = await alertRun(environment, arrivals, settings, state, !probed.has(state)).catch((error) => ({
          state,
          ok: false,
          problems: [String(error?.message ?? error)],
          alerts: [],
          missing: [],
          extra: [],
        }));
        probed.add(state);
        runs.push(run);
        const late = run.alerts.map((a) => a.latenessMs.toFixed(1)).join(' ');
        console.log(`round ${round} ${state.padEnd(9)} lateness ms: ${late || '-'}` +
          (run.loadAverage1 !== undefined ? `  load ${run.loadAverage1.toFixed(2)}` : '') +
          (run.visibility ? `  (page ${run.visibility})` : '') +
          (run.ok ? '' : `  PROBLEM: ${run.problems.join('; ')}`));
      }
    }
    if (settings.cpu) {
      for (const state of CPU_STATES) {
        const reading = await cpuRun(environment, arrivals, settings, state).catch((error) => ({
          state,
          ok: false,
          problems: [String(error?.message ?? error)],
        }));
        if (reading.percent !== undefined) cpu[state] = reading;
        console.log(`CPU ${state}: ${fixed(reading.percent, 2)} % of one core` +
          (reading.ok ? '' : `  PROBLEM: ${reading.problems.join('; ')}`));
      }
      if (existsSync(settings.floor)) {
        const reading = await floorCpuRun(environment, settings).catch((error) => ({ ok: false, problems: [String(error?.message ?? error)] }));
        if (reading.percent !== undefined) cpu.floor = reading;
        console.log(`CPU of the floor's one-line clock, visible: ${fixed(reading.percent, 2)} % of one core` +
          (reading.ok ? '' : `  PROBLEM: ${reading.problems.join('; ')}`));
      } else {
        console.log(`no floor at ${settings.floor} (cmake --build out --target quillet_bench_floor): no floor reading`);
      }
    }
  } finally {
    await arrivals?.stop();
    await environment.stop();
  }
  const loadAfter = os.loadavg();

  const summary = {};
  for (const state of settings.states) {
    const mine = runs.filter((r) => r.state === state);
    // A round whose window state was not in place, or left it, says nothing about that state.
    const counted = mine.filter((r) => r.stateAfter && isInState(state, r.stateAfter) && r.stateMarginMs >= MIN_STATE_MARGIN_MS);
    summary[state] = {
      ...summarize(counted.flatMap((r) => r.alerts.map((a) => a.latenessMs))),
      missing: counted.reduce((sum, r) => sum + r.missing.length, 0),
      extra: counted.reduce((sum, r) => sum + r.extra.length, 0),
      early: counted.reduce((sum, r) => sum + r.alerts.filter((a) => a.latenessMs < 0).length, 0),
      rounds: mine.length,
      roundsNotCounted: mine.length - counted.length,
      visibility: mine.find((r) => r.visibility)?.visibility ?? null,
    };
  }
  console.log(report(summary, cpu));
  console.log(`\nload average before ${loadBefore[0].toFixed(2)}, after ${loadAfter[0].toFixed(2)} (1 min; ${os.cpus().length} CPUs)`);

  if (settings.save) {
    const date = new Date();
    const record = {
      date: date.toISOString(),
      machine: {
        cpus: os.cpus().length,
        kernel: os.release(),
        webkit2gtk: webkitVersion(),
        loadAverage_1_5_15_before: loadBefore,
        loadAverage_1_5_15_after: loadAfter,
      },
      commit: commit(),
      settings: {
        ...settings,
        program: recordedPath(settings.program),
        floor: recordedPath(settings.floor),
        alertsPerRound: ALERTS_PER_ROUND,
        leadMs: LEAD_MS,
        settleMs: SETTLE_MS,
        graceMs: GRACE_MS,
        targetMs: TARGET_MS,
        windowManager: 'openbox',
      },
      summary,
      cpu,
      runs,
    };
    saveResult('alert_lateness', record, date);
  }
  const failed = runs.filter((r) => !r.ok).length + (settings.cpu ? CPU_STATES.length - Object.keys(cpu).length : 0);
  process.exitCode = failed ? 1 : 0;
}

await main();
