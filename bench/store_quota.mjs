#!/usr/bin/env node
// How much of the page store's quota a year of ruling records takes: 52 weekly events with 50
// rulings each, written as the ruling page writes them. The quota is the engine's own (WebKit's
// in the desktop program, Chromium's for the web edition), so it is found by filling the store:
// the room left for 16-bit text in an empty store, and again with the year's log in it.
// See bench/README.md, "Store quota".
//
//   node bench/store_quota.mjs [--program out/quillet] [--events 52] [--rulings 50] [--no-save]

import os from 'node:os';
import path from 'node:path';
import { parseArgs } from 'node:util';

import { App, Environment, Profile, repoRoot } from '../tests/e2e/desktop/harness.mjs';
import { fillStore } from '../tests/e2e/fill-store.js';
import { openPage, startSite } from '../tests/e2e/web/harness.js';
import { recordedPath, saveResult } from './results.mjs';
import { rulingLog } from './ruling_log.mjs';

const RULING_LOG_KEY = 'quillet:ruling-log';
const FILLER_KEY = 'quillet-bench-filler';
// A character of the Japanese the records are written in: the store keeps such text as 16-bit units.
const UNIT = 'あ';

function options() {
  const { values } = parseArgs({
    options: {
      program: { type: 'string', default: path.join(repoRoot, 'out', 'quillet') },
      events: { type: 'string', default: '52' },
      rulings: { type: 'string', default: '50' },
      'no-save': { type: 'boolean', default: false },
    },
  });
  return { program: values.program, events: Number(values.events), rulings: Number(values.rulings), save: !values['no-save'] };
}

/** Room for 16-bit text in an empty store, then with the log stored; run in the page through `evaluate`. */
async function measure(evaluate, log) {
  await evaluate(() => localStorage.clear());
  const empty = await evaluate(fillStore, FILLER_KEY, UNIT);
  await evaluate((key) => localStorage.removeItem(key), FILLER_KEY);
  const stored = await evaluate(
    (key, text) => {
      localStorage.setItem(key, text);
      return localStorage.getItem(key)?.length ?? 0;
    },
    RULING_LOG_KEY,
    log,
  );
  if (stored !== log.length) throw new Error(`the store kept ${stored} of the log's ${log.length} characters`);
  const withLog = await evaluate(fillStore, FILLER_KEY, UNIT);
  await evaluate(() => localStorage.clear());
  const share = (empty - withLog) / empty;
  return { roomEmptyUnits: empty, roomWithLogUnits: withLog, logCharacters: log.length, sharePercent: Math.round(share * 1000) / 10 };
}

async function desktop(program, log) {
  const environment = await Environment.start();
  try {
    const app = await App.launch(environment, await Profile.create(environment), { program });
    try {
      await app.waitForPage();
      return await measure((fn, ...args) => app.browser.execute(fn, ...args), log);
    } finally {
      await app.dispose();
    }
  } finally {
    await environment.stop();
  }
}

async function web(log) {
  const site = await startSite({ serviceWorkers: 'block' });
  try {
    const { page } = await openPage(site.context);
    await page.goto(`${site.origin}/app`, { waitUntil: 'networkidle' });
    return await measure((fn, ...args) => page.evaluate(`(${fn})(...${JSON.stringify(args)})`), log);
  } finally {
    await site.stop();
  }
}

async function main() {
  const { program, events, rulings, save } = options();
  const records = events * rulings;
  const log = JSON.stringify(rulingLog(records, { memos: false }));
  console.log(`${events} events × ${rulings} rulings = ${records} records, ${(log.length / 1024 / 1024).toFixed(2)} M characters of JSON`);
  const engines = { webkit: await desktop(program, log), chromium: await web(log) };
  for (const [engine, figures] of Object.entries(engines)) {
    console.log(
      `${engine}: the log takes ${figures.sharePercent} % of the store's room ` +
        `(room for ${figures.roomEmptyUnits} 16-bit characters empty, ${figures.roomWithLogUnits} with the log)`,
    );
  }
  if (save) {
    saveResult('store_quota', { program: recordedPath(program), events, rulings, records, engines, loadavg: os.loadavg() });
  }
}

await main();
