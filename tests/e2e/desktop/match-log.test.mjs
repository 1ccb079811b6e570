import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { Environment, appOrigin, delay, withApp } from './harness.mjs';

const KEY = 'quillet:match-log';
const PAGE = `${appOrigin}/app?page=match-log`;

async function openPage(app) {
  await app.browser.url(PAGE);
  await app.waitForPage(PAGE);
  await app.browser.$('[data-turn-banner]').waitForExist({ timeout: 20_000, timeoutMsg: 'the match log page did not open' });
}

/** Everything the panel shows of the current turn, read off the page. */
const screen = (app) =>
  app.browser.execute(() => {
    const counts = (name) =>
      [...document.querySelectorAll(`[data-player-blocks="${name}"] [data-count]`)].map((el) => Number(el.textContent));
    const banner = document.querySelector('[data-turn-banner]');
    return {
      side: banner.dataset.turnBanner,
      banner: `${banner.querySelector('[data-turn-player]').textContent} ${banner.querySelector('[data-turn-number]').textContent}`,
      checks: [...document.querySelectorAll('[data-check-toggles] button')].map((b) => b.getAttribute('aria-pressed') === 'true'),
      hands: counts('hand'),
      sides: counts('sides'),
      abilities: [...document.querySelectorAll('[data-ability-row] [data-count]')].map((el) => Number(el.textContent)),
      previous: [...document.querySelectorAll('button')].some((b) => b.textContent.trim() === '前の番'),
    };
  });

async function click(app, selector) {
  const button = await app.browser.$(selector);
  await button.waitForClickable({ timeout: 5_000 });
  await button.click();
}

const press = (app, text) => click(app, `button=${text}`);
const pressLabelled = (app, label, index = 0) =>
  app.browser.$$(`button[aria-label="${label}"]`)[index].click();

const stored = (app) => app.browser.execute((key) => JSON.parse(localStorage.getItem(key)), KEY);

/** The judge's taps in the first player's turn 2, the turn the program is closed in. */
async function playIntoSecondTurn(app) {
  await press(app, 'デッキ確認済み');
  await pressLabelled(app, '先攻手札枚数を減らす');
  await press(app, '次の番');
  await press(app, 'サポート');
  await pressLabelled(app, 'サイド残りを減らす', 1);
  await press(app, '次の番');
  await press(app, 'エネルギー');
  await press(app, 'にげる');
  await pressLabelled(app, '特性 2を増やす');
  await pressLabelled(app, '特性 2を増やす');
  await pressLabelled(app, '先攻手札枚数を増やす');
}

const midTurn = {
  side: '先攻',
  banner: '先攻 ターン 2',
  checks: [true, false, false, false, true, true],
  hands: [6, 7],
  sides: [6, 5],
  abilities: [0, 2],
  previous: true,
};

describe('match log', () => {
  let environment;
  before(async () => {
    environment = await Environment.start();
  });
  after(() => environment?.stop());

  it('steps a match forward and back with its counters', () =>
    withApp(environment, null, async (app) => {
      await app.waitForPage();
      await app.skipOnboarding();
      await openPage(app);
      assert.deepEqual(await screen(app), {
        side: '先攻',
        banner: '先攻 ターン 1',
        checks: [false, false, false, false, false, false],
        hands: [6, 6],
        sides: [6, 6],
        abilities: [0, 0],
        previous: false,
      });

      await playIntoSecondTurn(app);
      assert.deepEqual(await screen(app), midTurn);

      await press(app, '前の番');
      assert.deepEqual(await screen(app), {
        ...midTurn,
        side: '後攻',
        banner: '後攻 ターン 1',
        checks: [false, true, false, false, false, false],
        abilities: [0, 0],
      });
      await press(app, '前の番');
      assert.deepEqual(await screen(app), {
        ...midTurn,
        banner: '先攻 ターン 1',
        checks: [false, false, false, false, false, true],
        hands: [5, 7],
        abilities: [0, 0],
        previous: false,
      });
      await press(app, '次の番');
      await press(app, '次の番');
      assert.deepEqual(await screen(app), midTurn);

      // Limits: prize cards stay at 6, a row counter and the row count stop where they must.
      await pressLabelled(app, 'サイド残りを増やす', 0);
      for (let i = 0; i < 9; i++) await pressLabelled(app, '特性 1を増やす');
      assert.deepEqual((await screen(app)).sides, [6, 5]);
      assert.deepEqual((await screen(app)).abilities, [8, 2]);
      assert.equal(await app.browser.$('button[aria-label="特性行を減らす"]').isEnabled(), false);

      const summary = await app.browser.execute(() =>
        [...document.querySelectorAll('[data-summary-table] tbody tr')].map((row) => row.dataset.summaryTurn),
      );
      assert.deepEqual(summary, ['2', '1']);
    }));

  for (const { name, close } of [
    {
      name: 'closed with SIGTERM',
      close: async (app) => assert.deepEqual(await app.restart(), { code: 0, signal: null }),
    },
    {
      name: 'killed about a second after the last tap',
      close: async (app) => {
        await delay(1_000);
        await app.crashAndRestart();
      },
    },
  ]) {
    it(`shows the same turn with the same values after being ${name} mid-turn`, () =>
      withApp(environment, null, async (app) => {
        await app.waitForPage();
        await app.skipOnboarding();
        await openPage(app);
        const names = await app.browser.$$('[data-match-panel] input[type="text"]');
        await names[0].setValue('山田');
        await playIntoSecondTurn(app);
        const before = await stored(app);

        await close(app);
        await app.waitForPage();
        await openPage(app);
        assert.deepEqual(await screen(app), { ...midTurn, banner: '山田 ターン 2' });
        assert.deepEqual(await stored(app), before);
        assert.equal(before.playerTurn, 2);
        assert.equal(before.player1Name, '山田');

        // The record goes on from where it was.
        await press(app, '次の番');
        assert.deepEqual(await screen(app), {
          ...midTurn,
          side: '後攻',
          banner: '後攻 ターン 2',
          checks: [false, false, false, false, false, false],
          abilities: [0, 0],
        });
      }));
  }

  it('clears the record only once confirmed', () =>
    withApp(environment, null, async (app) => {
      await app.waitForPage();
      await app.skipOnboarding();
      await openPage(app);
      await playIntoSecondTurn(app);

      await click(app, 'button[aria-label="記録をクリアする"]');
      await app.browser.$('[role="dialog"]').waitForDisplayed({ timeout: 5_000 });
      assert.match(await app.browser.$('[role="dialog"]').getText(), /試合記録を削除しますか？/);
      await press(app, 'キャンセル');
      await app.browser.$('[role="dialog"]').waitForDisplayed({ reverse: true, timeout: 5_000 });
      assert.deepEqual(await screen(app), midTurn);

      await click(app, 'button[aria-label="記録をクリアする"]');
      await click(app, '[data-confirm-clear]');
      await app.browser.$('[role="dialog"]').waitForDisplayed({ reverse: true, timeout: 5_000 });
      assert.deepEqual(await screen(app), {
        side: '先攻',
        banner: '先攻 ターン 1',
        checks: [false, false, false, false, false, false],
        hands: [6, 6],
        sides: [6, 6],
        abilities: [0, 0],
        previous: false,
      });
      assert.equal((await stored(app)).maxReachedTurn, 1);
    }));
});
