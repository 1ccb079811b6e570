#!/usr/bin/env node
// How the program copes with a long day's data: a ruling log of 5,000 records and a match log
// at turn 15. Measures, in the real program, the time from selecting the ruling page (and the
// match log page) in the sidebar to its list being on screen, and what the sidebar's 3-second
// ruling count costs the page. See bench/README.md, "Big data".
//
//   node bench/big_data.mjs [--program out/quillet] [--records 5000] [--runs 7] [--poll-seconds 15] [--no-save]

import os from 'node:os';
import path from 'node:path';
import { parseArgs } from 'node:util';

import { App, Environment, Profile, appOrigin, repoRoot } from '../tests/e2e/desktop/harness.mjs';
import { median } from './alert_lateness/lateness.mjs';
import { recordedPath, saveResult } from './results.mjs';
import { rulingLog } from './ruling_log.mjs';

const TARGET = { pageMs: 300, pollMs: 5 };
const RULING_LOG_KEY = 'quillet:ruling-log';
const ONBOARDING_KEY = 'quillet-onboarding-completed';
const MATCH_TURN = 15;
const POLL_MS = 3000;

const delay = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const round1 = (value) => Math.round(value * 10) / 10;

function options() {
  const { values } = parseArgs({
    options: {
      program: { type: 'string', default: path.join(repoRoot, 'out', 'quillet') },
      records: { type: 'string', default: '5000' },
      runs: { type: 'string', default: '7' },
      'poll-seconds': { type: 'string', default: '15' },
      'no-save': { type: 'boolean', default: false },
    },
  });
  return {
    program: values.program,
    records: Number(values.records),
    runs: Number(values.runs),
    pollSeconds: Number(values['poll-seconds']),
    save: !values['no-save'],
  };
}

/** Clicks the sidebar entry named `label`; resolves with the ms until `ready` is on screen and a frame has been drawn. */
function selectPage(app, label, ready) {
  return app.browser.executeAsync(
    (label, ready, done) => {
      const button = [...document.querySelectorAll('aside nav button')].find((b) => b.textContent.trim().startsWith(label));
      if (!button) {
        done({ error: `no sidebar entry ${label}` });
        return;
      }
      const start = performance.now();
      button.click();
      const poll = () => {
        if (!document.querySelector(ready)) {
          if (performance.now() - start > 30_000) done({ error: `${ready} never appeared` });
          else requestAnimationFrame(poll);
          return;
        }
        // The frame that shows it.
        requestAnimationFrame(() => done({ ms: performance.now() - start }));
      };
      requestAnimationFrame(poll);
    },
    label,
    ready,
  );
}

/**
 * The page's main thread while it sits on the timer page: a chain of zero-delay timeouts
 * notes every gap, and the longest gap of each 3-second window is what that window's count
 * poll held the page up for (with the scheduling noise every gap has).
 */
function pollStalls(app, seconds) {
  return app.browser.executeAsync(
    (seconds, windowMs, done) => {
      const gaps = [];
      let last = performance.now();
      const end = last + seconds * 1000;
      const tick = () => {
        const now = performance.now();
        gaps.push([now, now - last]);
        last = now;
        if (now < end) setTimeout(tick, 0);
        else {
          const windows = new Map();
          for (const [at, gap] of gaps) {
            const index = Math.floor(at / windowMs);
            windows.set(index, Math.max(windows.get(index) ?? 0, gap));
          }
          done([...windows.values()]);
        }
      };
      setTimeout(tick, 0);
    },
    seconds,
    POLL_MS,
  );
}

/**
 * Same page, same data: what one count costs, timed around the same work the poll does. While
 * the log is unchanged the poll reads its text and finds it equal to the last one; after a save
 * it parses the log once and counts the records.
 */
function countCost(app, runs) {
  return app.browser.execute(
    (key, runs) => {
      const time = (work) => {
        const times = [];
        for (let i = 0; i < runs; i += 1) {
          const start = performance.now();
          work();
          times.push(performance.now() - start);
        }
        return times;
      };
      let lastText = localStorage.getItem(key);
      const unchanged = time(() => {
        const text = localStorage.getItem(key);
        if (text !== lastText) throw new Error('the log changed while being timed');
        lastText = text;
      });
      const changed = time(() => {
        const log = JSON.parse(localStorage.getItem(key));
        void log.filter((entry) => typeof entry?.id === 'string' && typeof entry.text === 'string').length;
      });
      return { unchanged, changed };
    },
    RULING_LOG_KEY,
    runs,
  );
}

async function playToTurn(app, turn) {
  const url = `${appOrigin}/app?page=match-log`;
  await app.browser.url(url);
  await app.waitForPage(url);
  await (await app.browser.$('[data-turn-banner]')).waitForExist({ timeout: 20_000 });
  for (let i = 0; i < (turn - 1) * 2; i += 1) {
    await (await app.browser.$('button=次の番')).click();
  }
  const banner = await app.browser.execute(() => document.querySelector('[data-turn-number]')?.textContent);
  if (!banner?.includes(String(turn))) throw new Error(`the match log shows ${banner}, not turn ${turn}`);
}

async function main() {
  const { program, records, runs, pollSeconds, save } = options();
  const environment = await Environment.start();
  const app = await App.launch(environment, await Profile.create(environment), { program });
  try {
    await app.waitForPage();
    const log = JSON.stringify(rulingLog(records));
    await app.browser.execute(
      (logKey, onboardingKey, text) => {
        localStorage.setItem(onboardingKey, '1');
        localStorage.setItem(logKey, text);
      },
      RULING_LOG_KEY,
      ONBOARDING_KEY,
      log,
    );
    await playToTurn(app, MATCH_TURN);
    console.log(`seeded ${records} ruling records (${(log.length / 1024 / 1024).toFixed(1)} MiB of JSON) and a match log at turn ${MATCH_TURN}`);
    await delay(1_500);
    await app.restart();
    await app.waitForPage();
    await delay(3_000);

    const results = { rulingPageMs: [], matchLogPageMs: [] };
    for (let run = 0; run < runs; run += 1) {
      for (const [name, label, ready] of [
        ['rulingPageMs', '裁定記録', '[data-ruling-list] [data-record-id]'],
        ['matchLogPageMs', '卓付きログ', '[data-turn-banner]'],
      ]) {
        const outcome = await selectPage(app, label, ready);
        if (outcome.error) throw new Error(outcome.error);
        results[name].push(round1(outcome.ms));
        const back = await selectPage(app, 'タイマー', '[data-round-label]');
        if (back.error) throw new Error(back.error);
        await delay(500);
      }
      console.log(`run ${run + 1}: ruling page ${results.rulingPageMs.at(-1)} ms, match log ${results.matchLogPageMs.at(-1)} ms`);
    }

    results.pollStallMs = (await pollStalls(app, pollSeconds)).map(round1);
    const counts = await countCost(app, 15);
    results.countUnchangedMs = counts.unchanged.map((ms) => Math.round(ms * 1000) / 1000);
    results.countAfterSaveMs = counts.changed.map(round1);
    const summary = {
      rulingPageMs: median(results.rulingPageMs),
      matchLogPageMs: median(results.matchLogPageMs),
      pollStallMs: median(results.pollStallMs),
      countUnchangedMs: median(results.countUnchangedMs),
      countAfterSaveMs: median(results.countAfterSaveMs),
    };
    console.log(
      `\nmedians: ruling page ${summary.rulingPageMs} ms (target ≤ ${TARGET.pageMs}), match log page ${summary.matchLogPageMs} ms, ` +
        `longest stall per ${POLL_MS / 1000} s on the timer page ${summary.pollStallMs} ms; ` +
        `one count ${summary.countUnchangedMs} ms (target ≤ ${TARGET.pollMs}), the first after a save ${summary.countAfterSaveMs} ms`,
    );
    if (save) {
      saveResult('big_data', { program: recordedPath(program), records, runs, summary, results, loadavg: os.loadavg() });
    }
  } finally {
    await app.dispose();
    await environment.stop();
  }
}

await main();
