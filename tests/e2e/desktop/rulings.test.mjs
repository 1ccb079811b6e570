import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { Environment, appOrigin, delay, withApp } from './harness.mjs';

const LOG_KEY = 'quillet:ruling-log';
const DRAFT_KEY = 'quillet:ruling-draft';

const storedJson = (app, key) => app.browser.execute((k) => JSON.parse(localStorage.getItem(k) ?? 'null'), key);

async function openRulingPage(app) {
  await app.browser.url(`${appOrigin}/app?page=ruling-report`);
  await app.waitForPage(`${appOrigin}/app?page=ruling-report`);
  await (await app.browser.$('[data-ruling-form]')).waitForExist({ timeout: 10_000 });
}

const form = (app) => app.browser.$('[data-ruling-form]');
const list = (app) => app.browser.$('[data-ruling-list]');

async function setField(app, selector, value) {
  const field = await (await form(app)).$(selector);
  await field.waitForExist({ timeout: 5_000 });
  await field.setValue(value);
}

async function choose(app, selector, text) {
  await (await (await form(app)).$(selector)).selectByVisibleText(text);
}

async function press(scope, text) {
  const button = await scope.$(`button=${text}`);
  await button.waitForClickable({ timeout: 5_000 });
  await button.click();
}

/** The number beside the ruling page's entry in the sidebar, or null while none is shown. */
const sidebarCount = (app) =>
  app.browser.execute(() => {
    const entry = [...document.querySelectorAll('aside nav li button')].find((button) =>
      button.textContent?.includes('裁定記録'),
    );
    const match = /裁定記録\s*(\d+)$/.exec(entry?.textContent?.trim() ?? '');
    return match ? Number(match[1]) : null;
  });

async function waitForSidebarCount(app, count) {
  await app.browser.waitUntil(async () => (await sidebarCount(app)) === count, {
    timeout: 3_500,
    interval: 100,
    timeoutMsg: `the sidebar did not show ${count} within 3.5 s`,
  });
}

const entryTexts = (app) =>
  app.browser.execute(() =>
    [...document.querySelectorAll('[data-ruling-list] [data-record-id]')].map((entry) => ({
      id: entry.getAttribute('data-record-id'),
      heading: entry.querySelector('[data-record-heading]')?.textContent?.replace(/\s+/g, ' ').trim(),
    })),
  );

describe('the ruling log', () => {
  let environment;
  before(async () => {
    environment = await Environment.start();
  });
  after(() => environment?.stop());

  it('saves, edits in place, keeps the log and the draft across restarts, and deletes all', () =>
    withApp(environment, null, async (app) => {
      await app.waitForPage();
      await app.skipOnboarding();
      await app.browser.execute(() => localStorage.setItem('quillet:timer-state', JSON.stringify({ round: 2 })));
      await openRulingPage(app);

      // A ruling, then a memo.
      await setField(app, '[data-field="tableNumber"]', '12');
      await setField(app, '[data-player-field="name"]', 'A');
      await choose(app, '[data-player-field="penalty"]', '警告');
      await choose(app, '[data-field="classification"]', '1-5 処理忘れ');
      await press(await form(app), '保存');
      await waitForSidebarCount(app, 1);

      await (await (await form(app)).$('[data-mode-tab="memo"]')).click();
      await setField(app, '[data-field="tableNumber"]', '5');
      await setField(app, '[data-field="memoText"]', 'デッキ確認済み');
      await press(await form(app), '保存');
      await waitForSidebarCount(app, 2);

      const saved = await storedJson(app, LOG_KEY);
      assert.deepEqual(
        saved.map((record) => [record.type, record.matchType, record.tableNumber]),
        [
          ['memo', 'R2', '5'],
          ['ruling', 'R2', '12'],
        ],
      );
      assert.equal(saved[1].text, 'R2｜卓番: 12｜延長なし\n\nA選手 警告\n\n裁定分類：1-5 処理忘れ\n\n事象：後ほど記入\n\n修復：後ほど記入');
      assert.match(await (await list(app)).getText(), /\(2件\)/);

      // Edit the ruling: same id, same place, new penalty.
      const ruling = await (await list(app)).$(`[data-record-id="${saved[1].id}"]`);
      await (await ruling.$('[data-record-heading]')).click();
      await press(ruling, '修正');
      await (await (await form(app)).$('[data-edit-banner]')).waitForExist({ timeout: 5_000 });
      await choose(app, '[data-player-field="penalty"]', '敗北');
      await press(await form(app), '更新して保存');
      const updated = await storedJson(app, LOG_KEY);
      assert.deepEqual(
        updated.map((record) => record.id),
        saved.map((record) => record.id),
      );
      assert.match(updated[1].text, /A選手 敗北/);
      assert.ok(updated[1].timestamp >= saved[1].timestamp);
      assert.equal(await (await (await form(app)).$('[data-edit-banner]')).isExisting(), false);

      // Something typed and not saved yet.
      await setField(app, '[data-field="tableNumber"]', '99');
      await setField(app, '[data-field="incident"]', '途中まで');
      await delay(1_000);

      await app.restart();
      await app.waitForPage();
      await openRulingPage(app);
      assert.deepEqual(
        (await entryTexts(app)).map((entry) => entry.id),
        saved.map((record) => record.id),
      );
      assert.match((await entryTexts(app))[1].heading, /裁定 R2 12卓/);
      const reopened = await form(app);
      assert.equal(await (await reopened.$('[data-field="tableNumber"]')).getValue(), '99');
      assert.equal(await (await reopened.$('[data-field="incident"]')).getValue(), '途中まで');
      assert.equal(await (await reopened.$('[data-mode-tab="ruling"]')).getAttribute('aria-selected'), 'true');
      await waitForSidebarCount(app, 2);

      // Delete all, after a confirmation; the draft stays.
      await press(await list(app), 'すべて削除');
      const dialog = await app.browser.$('[role="dialog"]');
      await dialog.waitForExist({ timeout: 5_000 });
      assert.match(await dialog.getText(), /すべての報告ログを削除します。この操作は元に戻せません。/);
      await press(dialog, '削除');
      await (await (await list(app)).$('[data-empty-state]')).waitForExist({ timeout: 5_000 });
      assert.deepEqual(await storedJson(app, LOG_KEY), []);
      await waitForSidebarCount(app, null);
      await delay(1_000);

      await app.restart();
      await app.waitForPage();
      await openRulingPage(app);
      assert.deepEqual(await storedJson(app, LOG_KEY), []);
      assert.equal((await storedJson(app, DRAFT_KEY)).tableNumber, '99');
      assert.equal(await (await (await form(app)).$('[data-field="tableNumber"]')).getValue(), '99');
      assert.equal(await (await (await list(app)).$('[data-empty-state]')).isExisting(), true);
    }));
});
