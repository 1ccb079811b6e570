import assert from 'node:assert/strict';
import { readFile, readdir } from 'node:fs/promises';
import { createServer } from 'node:http';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';

import { Environment, addFrame, downloadFolderIn, appOrigin, delay, testFrameOrigin, testProgramPath, withApp } from './harness.mjs';

const TIMER_KEY = 'quillet:timer-state';
const PREFS_KEY = 'quillet:notification-prefs';
const LOG_KEY = 'quillet:ruling-log';
const MAIN = 'メインタイマー';
const CALLED_KEY = 'quillet:called-rounds';

const downloadsIn = downloadFolderIn;

/**
 * Saves a text from the app's page as its save helper does under the desktop program: announce
 * the blob address, download it through an anchor, then ask where the file went.
 */
function saveFromPage(app, fileName, text) {
  return app.browser.executeAsync(
    (name, body, done) => {
      const bridge = window.__QUILLET__;
      const url = URL.createObjectURL(new Blob([body], { type: 'text/csv' }));
      bridge
        .invoke('plugin:download|expect', { url })
        .then(() => {
          const anchor = document.createElement('a');
          anchor.href = url;
          anchor.download = name;
          document.body.append(anchor);
          anchor.click();
          anchor.remove();
          return bridge.invoke('plugin:download|saved_path', { url });
        })
        .then(
          (answer) => done({ ok: true, path: answer.path }),
          (error) => done({ ok: false, message: String(error?.message ?? error) }),
        )
        .finally(() => URL.revokeObjectURL(url));
    },
    fileName,
    text,
  );
}

const csv = '\ufeff種別,卓番\r\n裁定,"12,A"\r\n';

/** A saved ruling as the ruling page stores it. */
function storedRuling({ id, table, round, minutes, text = `R${round}｜卓番: ${table}｜延長 +${minutes}分` }) {
  const players = [{ name: 'A', penalty: '警告', note: '' }];
  return {
    id,
    type: 'ruling',
    matchType: `R${round}`,
    timestamp: Date.now(),
    text,
    tableNumber: table,
    draft: {
      mode: 'ruling',
      roundType: 'round',
      round: String(round),
      tableNumber: table,
      extension: minutes,
      hasExtension: minutes > 0,
      players,
      classification: '1-5 処理忘れ',
      customClassification: '',
      incident: '',
      remedy: '',
      memoText: '',
    },
  };
}

async function exportStatus(app, previous) {
  await app.browser.waitUntil(
    async () => {
      const text = await app.browser.execute(() => document.querySelector('[data-export-status]')?.textContent.trim());
      return text && text !== previous ? text : false;
    },
    { timeout: 15_000, timeoutMsg: 'the export said nothing' },
  );
  return app.browser.execute(() => [
    document.querySelector('[data-export-status]').getAttribute('data-export-status'),
    document.querySelector('[data-export-status]').textContent.trim(),
  ]);
}

describe('saving files and extended tables', () => {
  let environment;
  before(async () => {
    environment = await Environment.start();
  });
  after(() => environment?.stop());

  it('“CSVで保存” puts the log in the download folder, a second time beside the first, and says where', () =>
    withApp(environment, downloadsIn, async (app) => {
      await app.waitForPage();
      const log = [storedRuling({ id: '3f1c2b7e-8d4a-4c3b-9e2f-1a2b3c4d5e6f', table: '12', round: 3, minutes: 3 })];
      await app.browser.execute(
        (key, value) => {
          localStorage.setItem('quillet-onboarding-completed', '1');
          localStorage.setItem(key, value);
        },
        LOG_KEY,
        JSON.stringify(log),
      );
      const url = `${appOrigin}/app?page=ruling-report`;
      await app.browser.url(url);
      await app.waitForPage(url);
      const button = await app.browser.$('[data-export-csv]');
      await button.waitForClickable({ timeout: 10_000 });

      await button.click();
      const [state, message] = await exportStatus(app);
      assert.equal(state, 'done', message);
      const first = message.replace(/^保存しました: /, '');
      assert.equal(path.dirname(first), app.profile.downloads);
      assert.match(path.basename(first), /^quillet-rulings-\d{8}-\d{4}\.csv$/);
      const bytes = await readFile(first);
      const text = bytes.toString('utf8');
      assert.ok(text.startsWith('\ufeff種別,ラウンド,卓番,選手1,ペナルティ1,備考1,'), text.slice(0, 40));
      assert.match(text, /\r\n裁定,R3,12,A,警告,,/);

      await button.waitForClickable({ timeout: 10_000 });
      await button.click();
      const [again, secondMessage] = await exportStatus(app, message);
      assert.equal(again, 'done', secondMessage);
      const second = secondMessage.replace(/^保存しました: /, '');
      // The same minute gives the same name, numbered; a new minute gives a name of its own.
      assert.ok(second === first.replace(/\.csv$/, '-2.csv') || /quillet-rulings-\d{8}-\d{4}\.csv$/.test(second), second);
      assert.notEqual(second, first);
      assert.equal(path.dirname(second), app.profile.downloads);
      assert.deepEqual(await readFile(first), bytes);
      assert.deepEqual(await readFile(second), bytes);
      assert.equal((await readdir(app.profile.downloads)).length, 2);
    }));

  it('saves the page’s file in the download folder, never over another, and tells the page where', () =>
    withApp(environment, downloadsIn, async (app) => {
      await app.waitForPage();
      const folder = app.profile.downloads;
      const first = await saveFromPage(app, 'quillet-rulings-20260906-1005.csv', csv);
      assert.deepEqual(first, { ok: true, path: path.join(folder, 'quillet-rulings-20260906-1005.csv') });
      assert.deepEqual(await readFile(first.path), Buffer.from(csv, 'utf8'));

      const second = await saveFromPage(app, 'quillet-rulings-20260906-1005.csv', 'second');
      assert.deepEqual(second, { ok: true, path: path.join(folder, 'quillet-rulings-20260906-1005-2.csv') });
      assert.deepEqual(await readFile(first.path), Buffer.from(csv, 'utf8'));
      assert.equal(await readFile(second.path, 'utf8'), 'second');

      // A suggested name never leads out of the folder.
      const escaping = await saveFromPage(app, '../../.profile', 'x');
      assert.deepEqual(escaping, { ok: true, path: path.join(folder, 'profile.csv') });
      assert.deepEqual((await readdir(folder)).sort(), [
        'profile.csv',
        'quillet-rulings-20260906-1005-2.csv',
        'quillet-rulings-20260906-1005.csv',
      ]);
    }));

  it('writes nothing for a download the page did not announce or a frame of another site started', async () => {
    const server = createServer((request, response) => {
      if (request.url === '/file.csv') {
        response.writeHead(200, { 'content-type': 'text/csv', 'content-disposition': 'attachment; filename="frame.csv"' });
        response.end('from the frame');
        return;
      }
      response.writeHead(200, { 'content-type': 'text/html; charset=utf-8' });
      response.end('<!doctype html><title>frame</title><p>frame</p>');
    });
    await new Promise((resolve) => server.listen(Number(new URL(testFrameOrigin).port), '127.0.0.1', resolve));
    try {
      await withApp(
        environment,
        downloadsIn,
        async (app) => {
          await app.waitForPage();
          await addFrame(app, `${testFrameOrigin}/frame`, 'foreign');
          await app.browser.switchToFrame(await app.browser.$('#foreign'));
          await app.browser.execute(() => {
            for (const href of [URL.createObjectURL(new Blob(['blob from the frame'])), '/file.csv']) {
              const anchor = document.createElement('a');
              anchor.href = href;
              anchor.download = 'frame.csv';
              document.body.append(anchor);
              anchor.click();
            }
          });
          await app.browser.switchToParentFrame();
          // The app's own page, without announcing the download first.
          await app.browser.execute(() => {
            const anchor = document.createElement('a');
            anchor.href = URL.createObjectURL(new Blob(['unannounced']));
            anchor.download = 'unannounced.csv';
            document.body.append(anchor);
            anchor.click();
          });
          await delay(3_000);
          const written = await readdir(app.profile.downloads).catch(() => []);
          assert.deepEqual(written, []);
          assert.deepEqual(await readdir(app.profile.root).then((names) => names.filter((n) => n.endsWith('.csv'))), []);
          assert.match(app.output, /\[download\] refused a download/);
          // The page still saves its own files afterwards.
          assert.equal((await saveFromPage(app, 'after.csv', 'ok')).ok, true);
        },
        { program: testProgramPath },
      );
    } finally {
      server.close();
    }
  });

  it('alerts an extended table of a seeded round at its own end, once', () =>
    withApp(environment, null, async (app) => {
      // Table 12 was granted one minute, which ends 30 s from now (a restart under load takes a while).
      const mainEnd = await seedRoundInExtraTime(app, environment, 30_000);
      const rows = await boardRows(app);
      assert.deepEqual(rows, [
        ['12', '3', '+1分', new Date(mainEnd + 60_000).toISOString()],
        ['5', '3', '+30分', new Date(mainEnd + 30 * 60_000).toISOString()],
      ]);

      const sent = await tableAlerts(environment, mainEnd + 60_000);
      assert.deepEqual(
        sent.map(({ summary, body, hints }) => ({ summary, body, sound: hints['sound-name'] })),
        [{ summary: 'Quillet', body: '卓12の延長時間が終了しました', sound: 'message-new-instant' }],
      );
      const called = await app.browser.execute((key) => JSON.parse(localStorage.getItem(key)), CALLED_KEY);
      assert.deepEqual(called.rounds.map(({ round, endedAt, alerted }) => [round, endedAt, alerted['12']]), [[3, mainEnd, mainEnd + 60_000]]);
    }));

  it('keeps a table in extra time on the board and alerts it at its end after ストップ and 次のラウンド', () =>
    withApp(environment, null, async (app) => {
      const mainEnd = await seedRoundInExtraTime(app, environment, 25_000);
      await pressButton(app, 'ストップ');
      await (await app.browser.$('button[aria-label="次のラウンド"]')).click();
      await app.browser.waitUntil(async () => (await (await app.browser.$('[data-round-label]')).getText()) === 'Round 4', {
        timeout: 5_000,
        timeoutMsg: 'the counter did not move to round 4',
      });
      // Past the board's poll of the log: the rows stay.
      await delay(3_500);
      assert.deepEqual(await boardRows(app), [
        ['12', '3', '+1分', new Date(mainEnd + 60_000).toISOString()],
        ['5', '3', '+30分', new Date(mainEnd + 30 * 60_000).toISOString()],
      ]);
      assert.equal(await app.browser.execute(() => document.querySelectorAll('[data-extension-earlier]').length), 2);

      const sent = await tableAlerts(environment, mainEnd + 60_000);
      assert.deepEqual(
        sent.map(({ body }) => body),
        ['卓12の延長時間が終了しました'],
      );
      assert.ok(Math.abs(sent[0].time * 1000 - (mainEnd + 60_000)) < 3_000, `the alert came ${sent[0].time * 1000 - (mainEnd + 60_000)} ms from its end`);
      // Table 12's end has passed: it leaves the board; table 5 plays on.
      await app.browser.waitUntil(async () => (await boardRows(app)).length === 1, { timeout: 5_000, timeoutMsg: 'table 12 stayed on the board' });
      assert.deepEqual((await boardRows(app)).map(([table]) => table), ['5']);
    }));
});

/**
 * Seeds round 3 whose main timer ended a while ago with its alerts marked, table 12 granted one
 * minute that ends `left` ms from now, table 5 thirty minutes and table 7 of round 2 one; restarts
 * the program on it and waits for the board. Returns the instant the main timer ended.
 */
async function seedRoundInExtraTime(app, environment, left) {
  await app.waitForPage();
  const mainEnd = Date.now() - 60_000 + left;
  const roundStartedAt = mainEnd - 1_500_000;
  const notified = Object.fromEntries(
    [`${MAIN}:warning`, `${MAIN}:expire`, '残り10分まで:expire', '残り5分まで:expire', '残り3分まで:expire'].map((mark) => [mark, roundStartedAt]),
  );
  const timer = {
    running: true,
    baseSeconds: 1500,
    round: 3,
    timers: { [MAIN]: { startedAt: roundStartedAt, pausedRemaining: null } },
    notified,
    roundStartedAt,
  };
  const log = [
    storedRuling({ id: 'a', table: '12', round: 3, minutes: 1 }),
    storedRuling({ id: 'b', table: '7', round: 2, minutes: 1 }),
    storedRuling({ id: 'c', table: '5', round: 3, minutes: 30 }),
  ];
  await app.browser.execute(
    (keys, values) => {
      localStorage.setItem('quillet-onboarding-completed', '1');
      keys.forEach((key, i) => localStorage.setItem(key, values[i]));
    },
    [TIMER_KEY, PREFS_KEY, LOG_KEY],
    [JSON.stringify(timer), JSON.stringify({ version: 2, enabled: true, secondsBefore: 30, muted: false, haptics: true }), JSON.stringify(log)],
  );
  await app.restart();
  await app.waitForPage();
  await environment.clearNotifications();
  await (await app.browser.$('[data-extension-board]')).waitForDisplayed({ timeout: 5_000 });
  assert.ok(Date.now() < mainEnd + 60_000 - 1_000, 'the restart took too long to see the alert come');
  return mainEnd;
}

/** The board's rows: table, round, minutes, end. */
function boardRows(app) {
  return app.browser.execute(() =>
    [...document.querySelectorAll('[data-extension-table]')].map((row) => [
      row.getAttribute('data-extension-table'),
      row.getAttribute('data-extension-round'),
      row.children[1].textContent.trim(),
      row.querySelector('time')?.getAttribute('datetime'),
    ]),
  );
}

/** Every notification sent until 6 s after `due`, waited for a further 2.5 s to catch a second one; each with its time. */
async function tableAlerts(environment, due) {
  const deadline = due + 6_000;
  const sent = async () =>
    (await environment.notificationCalls())
      .filter((call) => call.method === 'Notify')
      .map(({ time, args: [, , , summary, body, , hints] }) => ({ time, summary, body, hints }));
  while (Date.now() < deadline && (await sent()).length === 0) await delay(100);
  await delay(2_500);
  return sent();
}

async function pressButton(app, text) {
  const button = await app.browser.$(`button=${text}`);
  await button.waitForClickable({ timeout: 5_000 });
  await button.click();
}
