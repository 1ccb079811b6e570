#!/usr/bin/env node
// What sharing the floor costs and how fast it is: 200 phones' live streams on 127.0.0.1, a change
// published from the main window's page and its arrival at every stream, the program's CPU and
// memory with the streams open against sharing off, and how late the round's alerts come with the
// streams open and a flood of bad requests at the server. See bench/README.md, "Floor view".
//
//   node bench/floor_fanout.mjs [--program out/quillet] [--clients 200] [--publishes 50] [--clicks 20]
//                               [--cpu-seconds 30] [--flood-rate 500] [--no-alerts] [--no-save]

import { spawn } from 'node:child_process';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { parseArgs } from 'node:util';

import { App, Environment, Profile, invokeFromPage, repoRoot } from '../tests/e2e/desktop/harness.mjs';
import { TARGET_MS, matchArrivals, percentile, summarize } from './alert_lateness/lateness.mjs';
import { NotifyArrivals } from './alert_lateness/notify_arrivals.mjs';
import { cpuBetween, treeTicks } from './alert_lateness/process_cpu.mjs';
import { ONBOARDING_KEY, TIMER_STATE_KEY, alertRound, freshRound } from './alert_lateness/round_seed.mjs';
import { STATES, enterState, isInState, windowState } from './alert_lateness/window_states.mjs';
import { EventStreamReader } from './floor_fanout/event_stream.mjs';
import { treeMemory } from './hall_display/memory.mjs';
import { recordedPath, saveResult } from './results.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const SETTLE_MS = 5_000;
const PUBLISH_GAP_MS = 250;
const CLICK_GAP_MS = 1_000;
const ARRIVAL_TIMEOUT_MS = 3_000;
/** From seeding an alert round to its first alert: the page reloads and the window state is set. */
const ALERT_LEAD_MS = 12_000;
const ALERT_GRACE_MS = 3_000;
const FANOUT_TARGET_P99_MS = 100;
/** Publishes are told apart by their round number, from here up. */
const FIRST_MARKER = 1000;

const delay = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function options() {
  const { values } = parseArgs({
    options: {
      program: { type: 'string', default: path.join(repoRoot, 'out', 'quillet') },
      clients: { type: 'string', default: '200' },
      publishes: { type: 'string', default: '50' },
      clicks: { type: 'string', default: '20' },
      'cpu-seconds': { type: 'string', default: '30' },
      'flood-rate': { type: 'string', default: '500' },
      'no-alerts': { type: 'boolean', default: false },
      'no-save': { type: 'boolean', default: false },
    },
  });
  return {
    program: path.resolve(values.program),
    clients: Number(values.clients),
    publishes: Number(values.publishes),
    clicks: Number(values.clicks),
    cpuSeconds: Number(values['cpu-seconds']),
    floodRate: Number(values['flood-rate']),
    alerts: !values['no-alerts'],
    save: !values['no-save'],
  };
}

/** One phone's live stream: when each published round arrived, and whether the stream ended. */
class LiveStream {
  static open(port, token) {
    return new Promise((resolve, reject) => {
      const stream = new LiveStream();
      const socket = net.connect({ host: '127.0.0.1', port }, () =>
        socket.write(`GET /floor/live?t=${token} HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: text/event-stream\r\n\r\n`),
      );
      stream.socket = socket;
      socket.setEncoding('utf8');
      socket.on('data', (piece) => {
        const now = Date.now();
        for (const event of stream.reader.push(piece)) {
          if (event.event === 'snapshot') {
            const snapshot = JSON.parse(event.data).snapshot;
            const round = snapshot?.round;
            if (round !== undefined && !stream.arrivals.has(round)) stream.arrivals.set(round, now);
            const main = snapshot?.timers?.find((timer) => timer.id === 'main');
            if (main) stream.mainTimer.push({ at: now, running: main.running });
            resolve(stream);
          } else if (event.event === 'end') {
            stream.ended = true;
          }
        }
        if (stream.reader.status !== null && stream.reader.status !== 200) reject(new Error(`live stream refused: ${stream.reader.status}`));
      });
      socket.on('error', reject);
      socket.on('close', () => {
        stream.closed = true;
        reject(new Error('live stream closed before its first event'));
      });
    });
  }

  reader = new EventStreamReader();
  /** Round number of a snapshot → when it first arrived. */
  arrivals = new Map();
  /** Every snapshot's main timer: { at, running }, in arrival order. */
  mainTimer = [];
  ended = false;
  closed = false;
  socket;
}

async function openStreams(port, token, count) {
  const streams = [];
  // A few at a time, as phones scanning the code in a hall would: never all in one instant.
  for (let i = 0; i < count; i += 20) {
    streams.push(...(await Promise.all(Array.from({ length: Math.min(20, count - i) }, () => LiveStream.open(port, token)))));
  }
  return streams;
}

async function command(app, name, args = {}) {
  const [outcome, value] = await invokeFromPage(app, `plugin:floor-share|${name}`, args);
  if (outcome !== 'ok') throw new Error(`${name}: ${value}`);
  return value;
}

/**
 * Publishes a round's snapshot from the main window's page, as its publisher does on a change, and
 * resolves with the page's clock at the moment it handed it to the bridge.
 */
function publishFromPage(app, round) {
  return app.browser.executeAsync((marker, done) => {
    const now = Date.now();
    const timer = (id, label, minutes) => ({
      id, label, limitMs: minutes * 60_000, disabled: false, running: true, endsAt: now + minutes * 60_000,
      remainingMs: null, warnMs: id === 'main' ? 60_000 : null,
    });
    const snapshot = {
      v: 1,
      publishedAt: now,
      round: marker,
      timers: [timer('main', 'メインタイマー', 50), timer('sub-10', '残り10分まで', 40), timer('sub-5', '残り5分まで', 45), timer('sub-3', '残り3分まで', 47)],
      extensions: Array.from({ length: 6 }, (_, i) => ({ table: String(12 + i), minutes: 3, round: 3, current: true, endsAt: now + 3_180_000 })),
      breaks: ['佐藤', '鈴木', '高橋', '田中'].map((name) => ({ name })),
    };
    window.__QUILLET__.invoke('plugin:floor-share|publish', { snapshot }).then(
      () => done(now),
      (error) => done(`error: ${error.message}`),
    );
  }, round);
}

function latencyStats(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return { n: sorted.length, p50Ms: percentile(sorted, 0.5), p99Ms: percentile(sorted, 0.99), maxMs: sorted.at(-1) ?? null };
}

async function fanOut(app, streams, publishes) {
  const perPublishMax = [];
  const all = [];
  let missing = 0;
  for (let i = 0; i < publishes; i += 1) {
    const marker = FIRST_MARKER + i;
    const publishedAt = await publishFromPage(app, marker);
    if (typeof publishedAt !== 'number') throw new Error(`publish failed: ${publishedAt}`);
    const deadline = Date.now() + ARRIVAL_TIMEOUT_MS;
    while (Date.now() < deadline && streams.some((s) => !s.arrivals.has(marker))) await delay(5);
    const latencies = streams.filter((s) => s.arrivals.has(marker)).map((s) => s.arrivals.get(marker) - publishedAt);
    missing += streams.length - latencies.length;
    all.push(...latencies);
    if (latencies.length) perPublishMax.push(Math.max(...latencies));
    await delay(PUBLISH_GAP_MS);
  }
  return { toEveryStream: latencyStats(perPublishMax), perStream: latencyStats(all), missing };
}

async function openTimerPage(app) {
  const menu = await app.browser.$('nav[aria-label="メニュー"]');
  await (await menu.$('button*=タイマー')).click();
  await (await app.browser.$('[data-round-label]')).waitForExist({ timeout: 10_000 });
}

/** Starts sharing as a user does, with the timer page's panel; resolves with the address it shows. */
async function shareFromPanel(app) {
  await openTimerPage(app);
  const button = await app.browser.$('button[aria-label="フロア共有"]');
  await button.waitForClickable({ timeout: 5_000 });
  await button.click();
  const toggle = await app.browser.$('[data-floor-share-panel] [role="switch"]');
  await toggle.waitForClickable({ timeout: 5_000 });
  await toggle.click();
  const address = await app.browser.$('[data-floor-address]');
  await address.waitForExist({ timeout: 10_000, timeoutMsg: 'the panel showed no address' });
  const shown = new URL(await address.getText());
  await (await app.browser.$('[role="dialog"] button[aria-label="閉じる"]')).click();
  await (await app.browser.$('[data-floor-share-panel]')).waitForExist({ reverse: true, timeout: 5_000 });
  // Only ever loopback: the address's host is the machine's network address.
  return { port: Number(shown.port), token: shown.hash.slice('#t='.length) };
}

/**
 * Presses the timer page's stop and start buttons in turn, as the user does, and times each change
 * from the click reaching the main window's page to its arrival at each stream (one clock).
 */
async function clickFanOut(app, streams, clicks) {
  const perClickMax = { stop: [], start: [] };
  const all = [];
  let missing = 0;
  for (let i = 0; i < clicks; i += 1) {
    const running = i % 2 === 1;  // the seeded round runs: stop first
    await app.browser.execute(() => {
      window.__floorClickedAt = null;
      document.addEventListener('click', () => (window.__floorClickedAt = Date.now()), { capture: true, once: true });
    });
    const button = await app.browser.$(`button=${running ? 'スタート' : 'ストップ'}`);
    await button.waitForClickable({ timeout: 5_000 });
    await button.click();
    const clickedAt = await app.browser.execute(() => window.__floorClickedAt);
    const seenBy = (stream) => stream.mainTimer.find((s) => s.at >= clickedAt && s.running === running)?.at;
    const deadline = Date.now() + ARRIVAL_TIMEOUT_MS;
    while (Date.now() < deadline && streams.some((s) => seenBy(s) === undefined)) await delay(5);
    const latencies = streams.map(seenBy).filter((at) => at !== undefined).map((at) => at - clickedAt);
    missing += streams.length - latencies.length;
    all.push(...latencies);
    if (latencies.length) perClickMax[running ? 'start' : 'stop'].push(Math.max(...latencies));
    await delay(CLICK_GAP_MS);
  }
  return {
    toEveryStream: latencyStats([...perClickMax.stop, ...perClickMax.start]),
    stopToEveryStream: latencyStats(perClickMax.stop),
    startToEveryStream: latencyStats(perClickMax.start),
    // Each click's slowest stream, in the order pressed, so that a slow first start shows as such.
    perClick: perClickMax,
    perStream: latencyStats(all),
    missing,
  };
}

/** Memory now, then CPU over `seconds`, of the program's whole tree. */
async function measure(pid, seconds) {
  const memory = treeMemory(treeTicks(pid));
  const before = treeTicks(pid);
  const started = performance.now();
  await delay(seconds * 1000);
  const cpu = cpuBetween(before, treeTicks(pid), (performance.now() - started) / 1000);
  return { ...memory, cpuPercent: cpu.percent, cpuByName: cpu.byName };
}

async function seed(app, record) {
  await app.browser.execute(
    (timerKey, onboardingKey, value) => {
      localStorage.setItem(onboardingKey, '1');
      localStorage.setItem(timerKey, value);
    },
    TIMER_STATE_KEY,
    ONBOARDING_KEY,
    JSON.stringify(record),
  );
  await app.browser.refresh();
  await app.waitForPage();
}

function startFlood(port, seconds, rate) {
  const child = spawn(process.execPath, [path.join(here, 'floor_fanout', 'bad_requests.mjs'), String(port), String(seconds), String(rate)], {
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  let output = '';
  child.stdout.on('data', (piece) => (output += piece));
  const done = new Promise((resolve) => child.once('exit', () => resolve(output.trim() ? JSON.parse(output) : null)));
  return { stop: () => (child.kill('SIGTERM'), done) };
}

let lastRoundStart = 0;
async function alertRoundIn(environment, app, arrivals, state) {
  const now = Date.now();
  lastRoundStart = Math.max(now, lastRoundStart + 1);
  const seeded = alertRound(now + ALERT_LEAD_MS + Math.floor(Math.random() * 1000), lastRoundStart);
  const from = Date.now();
  await seed(app, seeded.record);
  const windowId = (await app.nativeWindow()).id;
  const { undo } = await enterState(environment, windowId, state);
  const stateAt = Date.now();
  let stateAfter;
  try {
    await delay(Math.max(0, seeded.alerts.at(-1).at + ALERT_GRACE_MS - Date.now()));
    stateAfter = await windowState(environment, windowId);
  } finally {
    await undo();
  }
  const matched = matchArrivals(seeded.alerts, arrivals.between(from));
  const problems = [];
  if (stateAt > seeded.alerts[0].at - 1000) problems.push(`state set only ${seeded.alerts[0].at - stateAt} ms before the first alert`);
  if (!isInState(state, stateAfter)) problems.push(`window left the ${state} state`);
  if (matched.missing.length) problems.push(`missing: ${matched.missing.map((a) => a.body).join(', ')}`);
  return { state, latenessMs: matched.alerts.map((a) => a.latenessMs), extra: matched.extra.length, problems };
}

function report(result) {
  const { fanout, off, on, alerts, flood, stop } = result;
  const lines = [''];
  lines.push(`fan-out to ${result.clients} live streams, ${fanout.toEveryStream.n} publishes from the main window's page through the bridge:`);
  lines.push(`  to every stream: p50 ${fanout.toEveryStream.p50Ms} ms, p99 ${fanout.toEveryStream.p99Ms} ms, max ${fanout.toEveryStream.maxMs} ms (target p99 ≤ ${FANOUT_TARGET_P99_MS})`);
  lines.push(`  per stream:      p50 ${fanout.perStream.p50Ms} ms, p99 ${fanout.perStream.p99Ms} ms; missing ${fanout.missing}`);
  const clicks = result.clickFanout;
  lines.push(`from ${clicks.toEveryStream.n} clicks on the timer page's stop and start to the change at the streams:`);
  lines.push(`  to every stream: p50 ${clicks.toEveryStream.p50Ms} ms, p99 ${clicks.toEveryStream.p99Ms} ms, max ${clicks.toEveryStream.maxMs} ms`);
  lines.push(`    stop:  p50 ${clicks.stopToEveryStream.p50Ms} ms, max ${clicks.stopToEveryStream.maxMs} ms; start: p50 ${clicks.startToEveryStream.p50Ms} ms, max ${clicks.startToEveryStream.maxMs} ms`);
  lines.push(`  per stream:      p50 ${clicks.perStream.p50Ms} ms, p99 ${clicks.perStream.p99Ms} ms; missing ${clicks.missing}`);
  lines.push(`running round, ${result.cpuSeconds} s:`);
  lines.push(`  sharing off:             CPU ${off.cpuPercent} % of one core, PSS ${off.pssMiB} MiB, dirty ${off.dirtyMiB} MiB`);
  lines.push(`  sharing, ${result.clients} streams:     CPU ${on.cpuPercent} % of one core, PSS ${on.pssMiB} MiB, dirty ${on.dirtyMiB} MiB`);
  lines.push(`  by process (sharing): ${Object.entries(on.cpuByName).map(([n, p]) => `${n} ${p} %`).join(', ')}`);
  if (alerts) {
    lines.push(`alerts with ${result.clients} streams open and ${flood?.perSecond ?? '?'} bad requests a second:`);
    for (const a of alerts) {
      const s = summarize(a.latenessMs);
      lines.push(`  ${a.state.padEnd(10)} n ${s.n}, median ${s.medianMs} ms, max ${s.maxMs} ms, >${TARGET_MS} ms: ${s.overTarget}${a.problems.length ? `; ${a.problems.join('; ')}` : ''}`);
    }
    if (flood) lines.push(`  flood: ${JSON.stringify(flood.answered)}; unanswered ${flood.droppedUnanswered}; idle connections let go ${flood.idleDropped}`);
    lines.push(`  during the flood: CPU ${result.floodCpu.percent} % of one core (${Object.entries(result.floodCpu.byName).map(([n, p]) => `${n} ${p} %`).join(', ')}); streams still open ${result.streamsAfterFlood} of ${result.clients}`);
  }
  lines.push(`stop: ${stop.ended} of ${result.clients} streams got "end", ${stop.closed} closed; port closed afterwards: ${stop.portClosed}`);
  lines.push(`load average ${os.loadavg().map((l) => l.toFixed(2)).join(' ')}`);
  return lines.join('\n');
}

function portClosed(port) {
  return new Promise((resolve) => {
    const socket = net.connect({ host: '127.0.0.1', port });
    socket.on('connect', () => (socket.destroy(), resolve(false)));
    socket.on('error', () => resolve(true));
  });
}

async function main() {
  const settings = options();
  const environment = await Environment.start();
  await environment.startWindowManager();
  const arrivals = settings.alerts ? await NotifyArrivals.start(environment) : null;
  const app = await App.launch(environment, await Profile.create(environment), { program: settings.program });
  const result = { program: recordedPath(settings.program), clients: settings.clients, cpuSeconds: settings.cpuSeconds };
  let streams = [];
  try {
    await app.waitForPage();
    await seed(app, freshRound(Date.now()));
    await delay(SETTLE_MS);
    result.off = await measure(app.pid, settings.cpuSeconds);

    const { port, token } = await shareFromPanel(app);
    streams = await openStreams(port, token, settings.clients);
    result.port = port;
    result.statusClients = (await command(app, 'status')).clients;
    await delay(SETTLE_MS);
    result.on = await measure(app.pid, settings.cpuSeconds);
    result.fanout = await fanOut(app, streams, settings.publishes);
    result.clickFanout = await clickFanOut(app, streams, settings.clicks);

    if (settings.alerts) {
      const flood = startFlood(port, 3600, settings.floodRate);
      const floodStart = { ticks: treeTicks(app.pid), at: performance.now() };
      result.alerts = [];
      for (const state of STATES) result.alerts.push(await alertRoundIn(environment, app, arrivals, state));
      result.floodCpu = cpuBetween(floodStart.ticks, treeTicks(app.pid), (performance.now() - floodStart.at) / 1000);
      result.flood = await flood.stop();
      result.streamsAfterFlood = streams.filter((s) => !s.closed).length;
    }

    await command(app, 'stop');
    await delay(1_000);
    result.stop = {
      ended: streams.filter((s) => s.ended).length,
      closed: streams.filter((s) => s.closed).length,
      portClosed: await portClosed(port),
    };
  } finally {
    for (const stream of streams) stream.socket.destroy();
    await app.dispose();
    await arrivals?.stop();
    await environment.stop();
  }
  result.loadavg = os.loadavg();
  console.log(report(result));
  if (settings.save) saveResult('floor_fanout', result);
}

await main();
