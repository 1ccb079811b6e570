import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { Environment, appOrigin, withApp } from './harness.mjs';

const KEY = 'quillet:break-schedule';
const PAGE_URL = `${appOrigin}/app?page=break-manager`;

// Parsed here: objects passed back by the driver lose their key order.
const storedRecord = async (app) =>
  JSON.parse((await app.browser.execute((key) => localStorage.getItem(key), KEY)) ?? 'null');

/** The round cards as [heading, names…], in page order. */
const roundCards = (app) =>
  app.browser.execute(() =>
    [...document.querySelectorAll('[data-round-card]')].map((card) => [
      card.querySelector('h2')?.textContent.trim(),
      ...[...card.querySelectorAll('button')].map((button) => button.textContent.trim()),
    ]),
  );

async function openBreakPage(app) {
  await app.browser.url(PAGE_URL);
  await app.waitForPage(PAGE_URL);
  const names = await app.browser.$('#break-staff-names');
  await names.waitForExist({ timeout: 15_000, timeoutMsg: 'the break page never showed its names field' });
  return names;
}

async function press(app, selector) {
  const button = await app.browser.$(selector);
  await button.waitForClickable({ timeout: 5_000 });
  await button.click();
}

describe('break rota', () => {
  let environment;
  before(async () => {
    environment = await Environment.start();
  });
  after(() => environment?.stop());

  it('is generated, swapped by tapping, stored, and comes back the same after a restart', () =>
    withApp(environment, null, async (app) => {
      await app.waitForPage();
      await app.skipOnboarding();
      const names = await openBreakPage(app);
      await names.setValue('山田 太郎, 佐藤, 鈴木, 田中, 高橋');
      await app.browser.waitUntil(
        async () => (await app.browser.execute(() => document.querySelector('[data-staff-total]')?.textContent)) === '5名のスタッフ',
        { timeout: 5_000, timeoutMsg: 'the staff count never showed 5名のスタッフ' },
      );
      assert.equal(await storedRecord(app), null, 'nothing is stored before the first rota');

      await press(app, 'button=生成');
      await (await app.browser.$('button=再生成')).waitForExist({ timeout: 5_000 });
      const generated = await roundCards(app);
      assert.deepEqual(generated.map((card) => card[0]), ['R2', 'R3', 'R4', 'R5', 'R6']);
      assert.deepEqual(generated.flatMap((card) => card.slice(1)).sort(), ['佐藤', '山田 太郎', '田中', '高橋', '鈴木'].sort());

      // Tap R2's person, then R3's: they trade rounds.
      const [, inTwo] = generated[0];
      const [, inThree] = generated[1];
      await press(app, '[data-round-card="2"] button');
      assert.equal(await (await app.browser.$('[data-round-card="2"] button')).getAttribute('aria-pressed'), 'true');
      await press(app, '[data-round-card="3"] button');
      const swapped = await roundCards(app);
      assert.deepEqual(swapped.slice(0, 2), [['R2', inThree], ['R3', inTwo]]);
      assert.deepEqual(swapped.slice(2), generated.slice(2));

      const record = await storedRecord(app);
      assert.deepEqual(Object.keys(record), ['namesInput', 'roundStart', 'roundEnd', 'multiBreak', 'schedule']);
      assert.equal(record.namesInput, '山田 太郎, 佐藤, 鈴木, 田中, 高橋');
      assert.deepEqual([record.roundStart, record.roundEnd, record.multiBreak], [2, 6, false]);
      const roundOf = (name) => record.schedule.find((entry) => entry.name === name)?.round;
      assert.deepEqual([roundOf(inTwo), roundOf(inThree)], [3, 2]);

      assert.deepEqual(await app.restart(), { code: 0, signal: null });
      await app.waitForPage();
      const namesAgain = await openBreakPage(app);
      assert.equal(await namesAgain.getValue(), '山田 太郎, 佐藤, 鈴木, 田中, 高橋');
      assert.deepEqual(await storedRecord(app), record);
      assert.deepEqual(await roundCards(app), swapped);
      assert.equal(await app.browser.execute(() => document.querySelector('[data-swap-banner]')), null, 'no selection after a restart');
    }));
});
