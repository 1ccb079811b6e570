#!/usr/bin/env node
// What the hall display costs: memory (PSS and private dirty of the whole process tree) and CPU
// (percent of one core) while a round runs, first with the main window alone, then with the
// display open beside it, both windows visible. See bench/README.md, "Hall display".
//
//   node bench/hall_display.mjs [--program out/quillet] [--runs 3] [--cpu-seconds 30] [--no-save]

import os from 'node:os';
import path from 'node:path';
import { parseArgs } from 'node:util';

import { App, Environment, Profile, repoRoot } from '../tests/e2e/desktop/harness.mjs';
import { cpuBetween, treeTicks } from './alert_lateness/process_cpu.mjs';
import { ONBOARDING_KEY, TIMER_STATE_KEY, freshRound } from './alert_lateness/round_seed.mjs';
import { treeMemory } from './hall_display/memory.mjs';
import { recordedPath, saveResult } from './results.mjs';

const SETTLE_MS = 5_000;
const TARGET = { pssMiB: 40, cpuPercent: 0.5 };
const DISPLAY_TITLE = 'クイレット 会場表示';

const delay = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};
const round2 = (value) => Math.round(value * 100) / 100;

function options() {
  const { values } = parseArgs({
    options: {
      program: { type: 'string', default: path.join(repoRoot, 'out', 'quillet') },
      runs: { type: 'string', default: '3' },
      'cpu-seconds': { type: 'string', default: '30' },
      'no-save': { type: 'boolean', default: false },
    },
  });
  return { program: values.program, runs: Number(values.runs), cpuSeconds: Number(values['cpu-seconds']), save: !values['no-save'] };
}

/** Memory now, then CPU over `seconds`, of the program's whole tree. */
async function measure(pid, seconds) {
  const memory = treeMemory(treeTicks(pid));
  const before = treeTicks(pid);
  await delay(seconds * 1000);
  const cpu = cpuBetween(before, treeTicks(pid), seconds);
  return { ...memory, cpuPercent: cpu.percent, cpuByName: cpu.byName };
}

async function oneRun(environment, program, cpuSeconds) {
  const app = await App.launch(environment, await Profile.create(environment), { program });
  try {
    await app.waitForPage();
    await app.browser.execute(
      (timerKey, onboardingKey, record) => {
        localStorage.setItem(onboardingKey, '1');
        localStorage.setItem(timerKey, record);
      },
      TIMER_STATE_KEY,
      ONBOARDING_KEY,
      JSON.stringify(freshRound(Date.now())),
    );
    await app.browser.refresh();
    await app.waitForPage();
    await delay(SETTLE_MS);
    const alone = await measure(app.pid, cpuSeconds);

    const button = await app.browser.$('button[aria-label="会場表示"]');
    await button.click();
    const display = await app.nativeWindow({ title: DISPLAY_TITLE });
    // Side by side, as on a laptop with a projector: neither covers the other.
    await app.browser.setWindowRect(0, 0, 960, 1000);
    const main = await app.nativeWindow();
    if (display.x < main.x + main.width) {
      const handles = await app.browser.getWindowHandles();
      const mainHandle = await app.browser.getWindowHandle();
      await app.browser.switchToWindow(handles.find((h) => h !== mainHandle));
      await app.browser.setWindowRect(960, 0, 960, 540);
      await app.browser.switchToWindow(mainHandle);
    }
    await delay(SETTLE_MS);
    const withDisplay = await measure(app.pid, cpuSeconds);
    return { alone, withDisplay };
  } finally {
    await app.dispose();
  }
}

async function main() {
  const { program, runs, cpuSeconds, save } = options();
  const environment = await Environment.start();
  await environment.startWindowManager();
  const results = [];
  try {
    for (let run = 0; run < runs; run += 1) {
      const result = await oneRun(environment, program, cpuSeconds);
      results.push(result);
      console.log(
        `run ${run + 1}: PSS ${result.alone.pssMiB} → ${result.withDisplay.pssMiB} MiB, dirty ${result.alone.dirtyMiB} → ${result.withDisplay.dirtyMiB} MiB, CPU ${result.alone.cpuPercent} → ${result.withDisplay.cpuPercent} %`,
      );
    }
  } finally {
    await environment.stop();
  }
  const added = (field) => round2(median(results.map((r) => r.withDisplay[field] - r.alone[field])));
  const summary = {
    addedPssMiB: added('pssMiB'),
    addedDirtyMiB: added('dirtyMiB'),
    addedCpuPercent: added('cpuPercent'),
    withDisplayCpuPercent: round2(median(results.map((r) => r.withDisplay.cpuPercent))),
    target: TARGET,
  };
  console.log(
    `\nadded by the display (median of ${runs}): PSS ${summary.addedPssMiB} MiB (target ≤ ${TARGET.pssMiB}), ` +
      `dirty ${summary.addedDirtyMiB} MiB, CPU ${summary.addedCpuPercent} % of one core (target ≤ ${TARGET.cpuPercent}); ` +
      `both windows: ${summary.withDisplayCpuPercent} %\nload average ${os.loadavg().map((l) => l.toFixed(2)).join(' ')}`,
  );
  if (save) {
    saveResult('hall_display', { program: recordedPath(program), runs, cpuSeconds, summary, results, loadavg: os.loadavg() });
  }
}

await main();
