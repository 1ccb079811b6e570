import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { after, before, describe, it } from 'node:test';

import { Environment, appOrigin, delay, testProgramPath, withApp } from './harness.mjs';

// Each change is made through the page, then the whole process tree (the program and
// WebKit's processes) is killed this long afterwards, with no chance to save anything.
const KILL_AFTER_MS = 500;

const stored = (app, key) => app.browser.execute((k) => localStorage.getItem(k), key);
const storedJson = async (app, key) => JSON.parse((await stored(app, key)) ?? 'null');

async function openPage(app, page) {
  const url = page ? `${appOrigin}/app?page=${page}` : `${appOrigin}/app`;
  await app.browser.url(url);
  await app.waitForPage(url);
}

async function click(app, selector) {
  const element = await app.browser.$(selector);
  await element.waitForClickable({ timeout: 10_000 });
  await element.click();
}

async function fill(app, selector, value) {
  const field = await app.browser.$(selector);
  await field.waitForDisplayed({ timeout: 10_000 });
  await field.setValue(value);
}

async function waitFor(app, what, check, ms = 5_000) {
  await app.browser.waitUntil(check, { timeout: ms, interval: 25, timeoutMsg: `${what} did not happen` });
}

const text = (app, selector) =>
  app.browser.execute((s) => document.querySelector(s)?.textContent?.replace(/\s+/g, ' ').trim() ?? null, selector);

const value = (app, selector) => app.browser.execute((s) => document.querySelector(s)?.value ?? null, selector);

/** The match log's turn banner and counters, as the judge sees them. */
const matchScreen = (app) =>
  app.browser.execute(() => ({
    banner: document.querySelector('[data-turn-banner]')?.textContent.replace(/\s+/g, ' ').trim(),
    checks: [...document.querySelectorAll('[data-check-toggles] button')].map((b) => b.getAttribute('aria-pressed')),
  }));

/**
 * Each feature: `page` to open, `change` made through the UI (resolving once the page shows
 * it is done), and `check` run on the restarted program, given what `change` returned.
 */
const features = [
  {
    name: 'the timer round',
    change: async (app) => {
      await click(app, 'button[aria-label="次のラウンド"]');
      await click(app, 'button[aria-label="次のラウンド"]');
      await waitFor(app, 'round 3', async () => (await storedJson(app, 'quillet:timer-state'))?.round === 3);
    },
    check: async (app) => {
      assert.equal((await storedJson(app, 'quillet:timer-state')).round, 3);
      await waitFor(app, 'Round 3 shown', async () => (await text(app, '[data-round-label]')) === 'Round 3');
    },
  },
  {
    name: 'the time limit',
    change: async (app) => {
      await click(app, 'main button[aria-label="設定"]');
      await fill(app, 'input[data-limit-field="分"]', '40');
      await fill(app, 'input[data-limit-field="秒"]', '30');
      await click(app, 'button=確定');
      await waitFor(app, 'limit 40:30', async () => (await storedJson(app, 'quillet:timer-state'))?.baseSeconds === 2430);
    },
    check: async (app) => {
      assert.equal((await storedJson(app, 'quillet:timer-state')).baseSeconds, 2430);
    },
  },
  {
    // Sound starts off: the change turns it on.
    name: 'the notification sound setting',
    change: async (app) => {
      await click(app, 'button[aria-label="サウンドをオンにする"]');
      await waitFor(app, 'sound on', async () => (await storedJson(app, 'quillet:notification-prefs'))?.muted === false);
    },
    check: async (app) => {
      assert.equal((await storedJson(app, 'quillet:notification-prefs')).muted, false);
      await (await app.browser.$('button[aria-label="サウンドをオフにする"]')).waitForExist({ timeout: 10_000 });
    },
  },
  {
    name: 'the theme',
    change: async (app) => {
      await click(app, 'aside [aria-label="テーマ切替"]');
      await waitFor(app, 'dark theme', async () => (await stored(app, 'quillet-theme')) === 'dark');
    },
    check: async (app) => {
      assert.equal(await stored(app, 'quillet-theme'), 'dark');
      assert.equal(await app.browser.execute(() => document.documentElement.classList.contains('dark')), true);
    },
  },
  {
    name: 'a generated break rota',
    page: 'break-manager',
    change: async (app) => {
      await fill(app, '#break-staff-names', '山田, 佐藤, 鈴木');
      await click(app, 'button=生成');
      await (await app.browser.$('button=再生成')).waitForExist({ timeout: 10_000 });
      const record = await storedJson(app, 'quillet:break-schedule');
      assert.equal(record?.schedule?.length, 3, 'the rota is stored once shown');
      return record;
    },
    check: async (app, record) => {
      assert.deepEqual(await storedJson(app, 'quillet:break-schedule'), record);
      await (await app.browser.$('button=再生成')).waitForExist({ timeout: 10_000 });
    },
  },
  {
    name: 'the match log turn',
    page: 'match-log',
    change: async (app) => {
      await (await app.browser.$('[data-turn-banner]')).waitForExist({ timeout: 20_000 });
      await click(app, 'button=デッキ確認済み');
      await click(app, 'button=次の番');
      await waitFor(app, 'the next turn', async () => (await matchScreen(app)).banner?.startsWith('後攻'));
      return matchScreen(app);
    },
    check: async (app, screen) => {
      await (await app.browser.$('[data-turn-banner]')).waitForExist({ timeout: 20_000 });
      assert.deepEqual(await matchScreen(app), screen);
    },
  },
  {
    name: 'a saved ruling',
    page: 'ruling-report',
    change: async (app) => {
      await fill(app, '[data-ruling-form] [data-field="tableNumber"]', '12');
      await fill(app, '[data-ruling-form] [data-player-field="name"]', 'A');
      await (await app.browser.$('[data-ruling-form] [data-player-field="penalty"]')).selectByVisibleText('警告');
      await (await app.browser.$('[data-ruling-form] [data-field="classification"]')).selectByVisibleText('1-5 処理忘れ');
      await (await (await app.browser.$('[data-ruling-form]')).$('button=保存')).click();
      await waitFor(app, 'the ruling listed', async () => (await storedJson(app, 'quillet:ruling-log'))?.length === 1);
      return (await storedJson(app, 'quillet:ruling-log'))[0].id;
    },
    check: async (app, id) => {
      assert.deepEqual(
        (await storedJson(app, 'quillet:ruling-log')).map((record) => record.id),
        [id],
      );
      await (await app.browser.$(`[data-ruling-list] [data-record-id="${id}"]`)).waitForExist({ timeout: 10_000 });
    },
  },
  {
    name: 'a ruling draft being typed',
    page: 'ruling-report',
    change: async (app) => {
      await fill(app, '[data-ruling-form] [data-field="incident"]', '途中まで書いた事象');
      await waitFor(app, 'the draft stored', async () => (await storedJson(app, 'quillet:ruling-draft'))?.incident === '途中まで書いた事象');
    },
    check: async (app) => {
      const field = '[data-ruling-form] [data-field="incident"]';
      await (await app.browser.$(field)).waitForExist({ timeout: 10_000 });
      assert.equal(await value(app, field), '途中まで書いた事象');
    },
  },
  {
    name: 'the search keyword',
    page: 'card-search',
    change: async (app) => {
      await fill(app, 'input[type="search"]', 'ピカチュウ');
      await app.browser.keys('Enter');
      await waitFor(
        app,
        'the keyword stored',
        async () => (await storedJson(app, 'pellwick:card-search-state'))?.keyword === 'ピカチュウ',
      );
    },
    check: async (app) => {
      assert.equal((await storedJson(app, 'pellwick:card-search-state')).keyword, 'ピカチュウ');
      await waitFor(app, 'the keyword shown', async () => (await value(app, 'input[type="search"]')) === 'ピカチュウ', 10_000);
    },
  },
  {
    name: 'the pairings address',
    page: 'matching',
    change: async (app) => {
      await fill(app, 'input[type="url"]', 'https://pairings.example/round/3');
      await app.browser.keys('Enter');
      await (await app.browser.$('[data-saved-url]')).waitForDisplayed({ timeout: 10_000 });
    },
    check: async (app) => {
      const saved = await app.browser.$('[data-saved-url]');
      await saved.waitForDisplayed({ timeout: 10_000 });
      assert.equal(await saved.getText(), 'https://pairings.example/round/3');
    },
  },
];

describe('changes survive the whole program being killed', () => {
  let environment;
  before(async () => {
    environment = await Environment.start();
  });
  after(() => environment?.stop());

  for (const feature of features) {
    it(`keeps ${feature.name} when killed ${KILL_AFTER_MS} ms after the change`, () =>
      withApp(
        environment,
        null,
        async (app) => {
          await app.waitForPage();
          await app.skipOnboarding();
          // Let the first start's own writes settle, so only the change is at risk.
          await delay(1_500);
          if (feature.page) await openPage(app, feature.page);

          const made = await feature.change(app);
          const changedAt = Date.now();
          await delay(Math.max(0, changedAt + KILL_AFTER_MS - Date.now()));
          await app.crashTreeAndRestart();

          await app.waitForPage();
          if (feature.page) await openPage(app, feature.page);
          await feature.check(app, made);
        },
        { program: testProgramPath },
      ));
  }
});

describe('the window state file under a kill', () => {
  let environment;
  before(async () => {
    environment = await Environment.start();
  });
  after(() => environment?.stop());

  // The window's place is written about a second after it last moved: the kills fall before,
  // around and after that moment.
  const killDelaysMs = [0, 700, 950, 1000, 1020, 1050, 1100, 1300];

  it('holds the old or the new geometry after every kill, never a broken file', () =>
    withApp(environment, null, async (app) => {
      await app.waitForPage();
      const geometry = ({ x, y, width, height }) => [x, y, width, height].join(',');
      const first = await app.nativeWindow();
      let settled = geometry(first);
      let seenFile = false;

      for (const [round, killAfter] of killDelaysMs.entries()) {
        const wanted = { x: 100 + round * 37, y: 60 + round * 23, width: 1000 + round * 41, height: 650 + round * 19 };
        await app.browser.setWindowRect(wanted.x, wanted.y, wanted.width, wanted.height);
        await delay(killAfter);
        await app.killTree();

        // Until the first write there is no file; once there is one, it stays.
        const text = await readFile(app.profile.windowStateFile, 'utf8').catch(() => null);
        assert.ok(text !== null || !seenFile, `the state file is gone after kill ${round}`);
        if (text !== null) {
          seenFile = true;
          const state = JSON.parse(text).main;
          const found = geometry(state);
          assert.ok([settled, geometry(wanted)].includes(found), `kill ${round} after ${killAfter} ms left ${found}`);
          settled = found;
        }
        await app.crashTreeAndRestart();
        await app.waitForPage();
        // The restarted window opens where the file says.
        const reopened = await app.nativeWindow();
        if (text !== null) assert.equal(geometry(reopened), settled, `reopened after kill ${round}`);
        else settled = geometry(reopened);
      }
      assert.ok(seenFile, 'no kill came after a write');
    }));
});
