import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { after, before, describe, it } from 'node:test';

import { App, Environment, appOrigin, windowTitle, withApp, withOutput } from './harness.mjs';

const ONBOARDING_KEY = 'quillet-onboarding-completed';
const THEME_KEY = 'quillet-theme';
const SIDEBAR_ENTRIES = ['タイマー', 'カード検索', '卓付きログ', '裁定記録', 'マッチング', '休憩管理', 'ラウンド履歴'];

const stored = (app, key) => app.browser.execute((key) => localStorage.getItem(key), key);

const heading = (app) => app.browser.execute(() => document.querySelector('main h1')?.textContent.trim() ?? null);

async function waitForHeading(app, text) {
  await app.browser.waitUntil(async () => (await heading(app)) === text, {
    timeout: 15_000,
    interval: 100,
    timeoutMsg: `the page heading never became ${text}`,
  });
}

/** The sidebar's navigation, found by its accessible name. */
async function sidebarMenu(app) {
  const menu = await app.browser.$('nav[aria-label="メニュー"]');
  await menu.waitForExist({ timeout: 15_000, timeoutMsg: 'no navigation named メニュー' });
  return menu;
}

/** The menu's buttons as [accessible name, aria-current] pairs, in document order. */
async function menuButtons(app) {
  const menu = await sidebarMenu(app);
  const rows = [];
  for (const button of await menu.$$('button')) {
    rows.push([await button.getComputedLabel(), await button.getAttribute('aria-current')]);
  }
  return rows;
}

async function menuButton(app, name) {
  const menu = await sidebarMenu(app);
  for (const button of await menu.$$('button')) {
    if ((await button.getComputedLabel()) === name) return button;
  }
  throw new Error(`the menu has no button named ${name}`);
}

const dialogs = (app) => app.browser.$$('[role="dialog"]');

/** How the page's dialogs lie over the frame: size, and whether clicks on the sidebar reach it. */
const coverage = (app) =>
  app.browser.execute(() => {
    const dialog = document.querySelector('[role="dialog"]');
    const rect = dialog?.getBoundingClientRect();
    const entries = [...document.querySelectorAll('nav[aria-label="メニュー"] button')];
    return {
      rect: rect && [rect.x, rect.y, rect.width, rect.height],
      viewport: [0, 0, window.innerWidth, window.innerHeight],
      // For each entry: does a click at its centre land on the entry itself?
      reachable: entries.map((entry) => {
        const box = entry.getBoundingClientRect();
        return entry.contains(document.elementFromPoint(box.x + box.width / 2, box.y + box.height / 2));
      }),
    };
  });

// Samples one pixel of the program's window from the X server, from the moment the window
// is mapped until stdin closes, and prints every change of its colour as JSON.
const pixelWatcher = String.raw`
import json, select, sys, time
from Xlib import X, display

title, x, y = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
d = display.Display()
root = d.screen().root
name_atom = d.intern_atom('_NET_WM_NAME')
utf8 = d.intern_atom('UTF8_STRING')

def find():
    for window in root.query_tree().children:
        try:
            prop = window.get_full_property(name_atom, utf8)
            if prop and prop.value.decode('utf-8', 'replace') == title and window.get_attributes().map_state == X.IsViewable:
                return window
        except Exception:
            pass
    return None

start = time.monotonic()
window = None
last = None
changes = []
print('watching', flush=True)
while not select.select([sys.stdin], [], [], 0.004)[0]:
    window = window or find()
    if window is None:
        continue
    try:
        raw = window.get_image(x, y, 1, 1, X.ZPixmap, 0xffffffff).data
    except Exception:
        continue
    colour = [raw[2], raw[1], raw[0]]
    if colour != last:
        last = colour
        changes.append({'ms': round((time.monotonic() - start) * 1000), 'rgb': colour})
print(json.dumps(changes), flush=True)
`;

function watchPixel(environment, x, y) {
  const child = spawn('/usr/bin/python3', ['-c', pixelWatcher, windowTitle, String(x), String(y)], {
    env: environment.environment(),
    stdio: ['pipe', 'pipe', 'pipe'],
  });
  let output = '';
  let errors = '';
  child.stdout.on('data', (chunk) => (output += chunk));
  child.stderr.on('data', (chunk) => (errors += chunk));
  const exited = new Promise((resolve) => child.once('exit', resolve));
  const ready = new Promise((resolve, reject) => {
    child.stdout.on('data', () => output.includes('watching\n') && resolve());
    exited.then(() => reject(new Error(`pixel watcher ended early: ${errors}`)));
  });
  return {
    ready,
    /** Stops watching; resolves with the colour changes, [{ ms, rgb }]. */
    async stop() {
      child.stdin.end();
      await exited;
      const lines = output.trim().split('\n');
      return JSON.parse(lines.at(-1));
    },
    kill: () => child.kill('SIGKILL'),
  };
}

// What the window shows before the page draws anything: nothing yet (black), the toolkit's
// window background, and the web view's white while it has no page.
const beforeThePage = new Set(['0,0,0', '246,245,244', '255,255,255']);
const darkBackground = [33, 41, 49]; // #212931

describe('app frame', () => {
  let environment;
  before(async () => {
    environment = await Environment.start();
  });
  after(() => environment?.stop());

  it('opens straight at the app, and the site\'s landing address still sends the program there', () =>
    withApp(environment, null, async (app) => {
      await app.waitForPage();
      // No hop through "/": the first document of the window is the app itself.
      assert.deepEqual(
        await app.browser.execute(() => [performance.getEntriesByType('navigation')[0]?.name, history.length]),
        [`${appOrigin}/app`, 1],
      );
      await app.browser.url(`${appOrigin}/`);
      await app.waitForPage();
      // The landing page's first script, which hides the page, put the app's document in its
      // place before anything of it was drawn: the app is a new document (the router's own hop
      // would have kept the landing page's), and the landing page left no entry in the history.
      assert.deepEqual(
        await app.browser.execute(() => [
          location.href,
          performance.getEntriesByType('navigation')[0]?.name,
          history.length,
          document.documentElement.hidden,
        ]),
        [`${appOrigin}/app`, `${appOrigin}/app`, 2, false],
      );
      await waitForHeading(app, 'タイマー');
    }));

  const completions = [
    { how: 'skipped', presses: ['スキップ'], steps: ['ようこそ！'] },
    { how: 'finished', presses: ['次へ', '次へ', '始める'], steps: ['ようこそ！', '主な機能', '準備完了！'] },
  ];
  for (const { how, presses, steps } of completions) {
    it(`shows the onboarding over everything on the first start; once ${how} it is stored and never returns`, () =>
      withApp(environment, null, async (app) => {
        await app.waitForPage();
        await app.browser.waitUntil(async () => (await dialogs(app)).length === 1, {
          timeout: 15_000,
          timeoutMsg: 'no onboarding on the first start',
        });
        assert.equal(await stored(app, ONBOARDING_KEY), null);
        const covered = await coverage(app);
        assert.deepEqual(covered.rect, covered.viewport, 'the onboarding does not fill the window');
        assert.equal(covered.reachable.length, SIDEBAR_ENTRIES.length + 1);
        assert.ok(
          covered.reachable.every((reached) => !reached),
          'a sidebar entry can be clicked through the onboarding',
        );

        const onboarding = (await dialogs(app))[0];
        for (const [index, press] of presses.entries()) {
          await app.browser.waitUntil(async () => (await onboarding.getComputedLabel()) === steps[index], {
            timeout: 10_000,
            timeoutMsg: `the onboarding never showed step ${steps[index]}`,
          });
          await (await onboarding.$(`button=${press}`)).click();
        }
        await app.browser.waitUntil(async () => (await dialogs(app)).length === 0, {
          timeout: 10_000,
          timeoutMsg: 'the onboarding stayed',
        });
        assert.equal(await stored(app, ONBOARDING_KEY), '1');
        assert.ok((await coverage(app)).reachable.every(Boolean), 'the frame is not usable after the onboarding');

        await app.restart();
        await app.waitForPage();
        // The onboarding is drawn in the same pass as the first page.
        await waitForHeading(app, 'タイマー');
        assert.equal((await dialogs(app)).length, 0, 'the onboarding came back after a restart');
        assert.equal(await stored(app, ONBOARDING_KEY), '1');
      }));
  }

  it('lists the six features in the sidebar and shows the page of the one chosen', () =>
    withApp(environment, null, async (app) => {
      await app.waitForPage();
      await app.skipOnboarding();
      await waitForHeading(app, 'タイマー');
      assert.deepEqual(await menuButtons(app), [
        ...SIDEBAR_ENTRIES.map((name) => [name, name === 'タイマー' ? 'page' : null]),
        ['アプリ関連連絡', null],
      ]);

      // Each page is headed by its label, except the ruling page, whose heading names its log.
      const headings = { 裁定記録: '入力記録' };
      for (const name of ['休憩管理', 'カード検索', '裁定記録', '卓付きログ', 'マッチング', 'ラウンド履歴', 'タイマー']) {
        await (await menuButton(app, name)).click();
        await waitForHeading(app, headings[name] ?? name);
        const current = (await menuButtons(app)).filter(([, state]) => state === 'page').map(([label]) => label);
        assert.deepEqual(current, [name], `after choosing ${name}`);
        assert.equal(await app.browser.getUrl(), `${appOrigin}/app`, 'changing pages changed the address');
      }
    }));

  it('stores the dark theme from the switch and shows it from the window\'s first frame after a restart', () =>
    withApp(environment, null, async (app) => {
      await app.waitForPage();
      await app.skipOnboarding();
      await waitForHeading(app, 'タイマー');
      const themeOnPage = (browser) =>
        browser.execute(() => ({
          dark: document.documentElement.classList.contains('dark'),
          colours: [...document.querySelectorAll('meta[name="theme-color"]')].map(
            (meta) => `${meta.getAttribute('media') ?? 'any'} ${meta.content}`,
          ),
          switches: [...document.querySelectorAll('[role="switch"]')].map((element) => element.getAttribute('aria-checked')),
        }));
      const light = {
        dark: false,
        colours: ['(prefers-color-scheme: light) #f7fafa', '(prefers-color-scheme: dark) #212931', 'any #f7fafa'],
        switches: ['false'],
      };
      const dark = { ...light, dark: true, colours: [...light.colours.slice(0, 2), 'any #212931'], switches: ['true'] };
      assert.deepEqual(await themeOnPage(app.browser), light);
      assert.equal(await stored(app, THEME_KEY), null);

      const toggle = await app.browser.$('[role="switch"]');
      assert.equal(await toggle.getComputedLabel(), 'テーマ切替');
      await toggle.click();
      await app.browser.waitUntil(async () => (await stored(app, THEME_KEY)) === 'dark', {
        timeout: 5_000,
        timeoutMsg: 'the switch stored no dark theme',
      });
      assert.deepEqual(await themeOnPage(app.browser), dark);
      assert.deepEqual(await app.terminate(), { code: 0, signal: null });

      // A point of the main column that no page content covers.
      const watcher = watchPixel(environment, 1200, 400);
      let second;
      try {
        await watcher.ready;
        second = await App.launch(environment, app.profile);
        await second.waitForPage();
        await waitForHeading(second, 'タイマー');
        const changes = await watcher.stop();
        const seen = JSON.stringify(changes);

        const pageColours = changes.map(({ rgb }) => rgb).filter((rgb) => !beforeThePage.has(rgb.join()));
        assert.ok(pageColours.length > 0, `the page was never seen: ${seen}`);
        // From the window's first frame on: the shell paints the stored theme's colour before
        // the page draws, so not even the toolkit's own light grey shows.
        assert.ok(
          changes.every(({ rgb }) => Math.max(...rgb) < 64),
          `the window showed a light colour before the dark page: ${seen}`,
        );
        // The first drawing is either the bare document's dark background or the frame's own.
        assert.ok(
          [darkBackground, pageColours.at(-1)].some((rgb) => rgb.join() === pageColours[0].join()),
          `the first colour of the page is not #212931: ${seen}`,
        );

        assert.deepEqual(await themeOnPage(second.browser), dark);
        assert.equal(await stored(second, THEME_KEY), 'dark');
        assert.equal(
          await second.browser.execute(() => getComputedStyle(document.documentElement).backgroundColor),
          'rgb(33, 41, 49)',
        );
      } catch (error) {
        throw second ? withOutput(error, second) : error;
      } finally {
        watcher.kill();
        await second?.dispose();
      }
    }));

  it('starts on the page named by the address', () =>
    withApp(environment, null, async (app) => {
      await app.waitForPage();
      await app.skipOnboarding();
      const cases = [
        { page: 'settings', heading: '設定', current: [] },
        { page: 'card-search', heading: 'カード検索', current: ['カード検索'] },
        { page: 'no-such-page', heading: 'タイマー', current: ['タイマー'] },
      ];
      for (const { page, heading: expected, current } of cases) {
        const url = `${appOrigin}/app?page=${page}`;
        await app.browser.url(url);
        await app.waitForPage(url);
        await waitForHeading(app, expected);
        const marked = (await menuButtons(app)).filter(([, state]) => state === 'page').map(([label]) => label);
        assert.deepEqual(marked, current, `?page=${page}`);
      }
    }));
});
