import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';

import { Environment, appOrigin, delay, downloadFolderIn, withApp } from './harness.mjs';

const TIMER_KEY = 'quillet:timer-state';
const PREFS_KEY = 'quillet:notification-prefs';

async function pressButton(app, text) {
  const button = await app.browser.$(`button=${text}`);
  await button.waitForClickable({ timeout: 5_000 });
  await button.click();
}

async function openPage(app, page) {
  const url = `${appOrigin}/app?page=${page}`;
  await app.browser.url(url);
  await app.waitForPage(url);
}

/** Seeds the store and starts the program again on it, past the introduction. */
async function seed(app, entries) {
  await app.waitForPage();
  await app.browser.execute((pairs) => {
    localStorage.setItem('quillet-onboarding-completed', '1');
    for (const [key, value] of pairs) localStorage.setItem(key, value);
  }, Object.entries(entries));
  await app.restart();
  await app.waitForPage();
}

function waitFor(app, check, what, timeout = 10_000) {
  return app.browser.waitUntil(() => app.browser.execute(check), { timeout, timeoutMsg: what });
}

describe('the round history and the venue check', () => {
  let environment;
  before(async () => {
    environment = await Environment.start();
  });
  after(() => environment?.stop());

  it('a short round run on the timer is in the history after a restart, and its day is saved as a report', () =>
    withApp(environment, downloadFolderIn, async (app) => {
      await seed(app, { [TIMER_KEY]: JSON.stringify({ baseSeconds: 3, round: 2 }) });
      await pressButton(app, 'スタート');
      // Past the round's end and the firing check's next look at it.
      await delay(4_500);
      await pressButton(app, 'ストップ');
      await pressButton(app, 'リセット');
      // The reset's confirmation asks with a button of the same name.
      const confirm = await (await app.browser.$('[role="dialog"]')).$('button=リセット');
      await confirm.waitForClickable({ timeout: 5_000 });
      await confirm.click();
      await waitFor(app, () => document.querySelector('[data-round-label]')?.textContent === 'Round 3', 'the round was not reset');

      await app.restart();
      await app.waitForPage();
      await openPage(app, 'round-history');
      const round = await app.browser.$('[data-history-round="2"] button');
      await round.waitForClickable({ timeout: 5_000 });
      assert.match(await (await app.browser.$('[data-history-round="2"] [data-history-span]')).getText(), /^\d\d:\d\d:\d\d – \d\d:\d\d:\d\d/);
      await round.click();
      const events = await app.browser.execute(() =>
        [...document.querySelectorAll('[data-history-events] li')].map((li) => li.lastElementChild.textContent),
      );
      assert.deepEqual(events, ['開始', '時間切れ', '停止', 'リセット']);

      await (await app.browser.$('[data-save-report]')).click();
      await waitFor(app, () => document.querySelector('[data-report-status]')?.getAttribute('data-report-status') === 'done', 'the report was not saved');
      const message = await app.browser.execute(() => document.querySelector('[data-report-status]').textContent.trim());
      const saved = message.replace(/^保存しました: /, '');
      assert.equal(path.dirname(saved), app.profile.downloads);
      assert.match(path.basename(saved), /^quillet-event-\d{8}\.csv$/);
      const lines = (await readFile(saved, 'utf8')).split('\r\n');
      assert.equal(lines[0], '\ufeffラウンド,制限時間,開始,終了,長さ,時間切れ,超過,延長卓');
      assert.match(lines[1], /^R2,0分03秒,\d{4}-\d\d-\d\d \d\d:\d\d:\d\d,\d{4}-\d\d-\d\d \d\d:\d\d:\d\d,0分0[45]秒,/);
      assert.deepEqual(lines.slice(2, 4), ['', 'ラウンド,時刻,出来事']);
    }));

  it('the venue check’s notification arrives on the bus and its clock line reads the time-date service', async () => {
    const env = await environment.startTimeService(false);
    await withApp(
      environment,
      null,
      async (app) => {
        await seed(app, { [PREFS_KEY]: JSON.stringify({ version: 2, enabled: true, secondsBefore: 30, muted: false, haptics: true }) });
        await openPage(app, 'settings');
        await environment.clearNotifications();
        await (await app.browser.$('[data-venue-check-start]')).click();
        const yes = async (line) => {
          const button = await app.browser.$(`[data-check-line="${line}"] [data-check-yes]`);
          await button.waitForClickable({ timeout: 5_000 });
          await button.click();
        };
        await yes('tone');
        let sent = [];
        for (let i = 0; i < 50 && sent.length === 0; i++) {
          await delay(100);
          sent = await environment.notifications();
        }
        assert.deepEqual(
          sent.map(({ summary, body }) => ({ summary, body })),
          [{ summary: 'Quillet', body: '会場チェック：テスト通知です' }],
        );
        await yes('notification');
        await waitFor(app, () => document.querySelector('[data-check-line="data"]')?.getAttribute('data-check-state') === 'ok', 'the data line did not pass');
        const lines = await app.browser.execute(() =>
          Object.fromEntries(
            [...document.querySelectorAll('[data-check-line]')].map((line) => [
              line.getAttribute('data-check-line'),
              [line.getAttribute('data-check-state'), line.querySelector('[data-check-text]')?.textContent.trim()],
            ]),
          ),
        );
        assert.deepEqual(lines.clock, ['failed', '同期していません。時刻合わせの設定を確認してください']);
        assert.deepEqual(lines.data, ['ok', '書き込めます']);
        assert.deepEqual(lines.tone, ['ok', '聞こえました']);
        assert.deepEqual(lines.notification, ['ok', '表示されました']);
        assert.ok(['ok', 'failed'].includes(lines['keep-awake'][0]), lines['keep-awake'].join(' '));
      },
      { env },
    );
  });
});
