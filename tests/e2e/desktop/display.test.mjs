// The hall display: a second window of the program that follows the main window's timer.
// Full screen needs a window manager; this file runs one (openbox) on its own display.

import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { Environment, delay, invokeFromPage, screen, withApp } from './harness.mjs';

const displayTitle = 'クイレット 会場表示';

async function press(app, selector) {
  const button = await app.browser.$(selector);
  await button.waitForClickable({ timeout: 5_000 });
  await button.click();
}

const openDisplay = (app) => press(app, 'button[aria-label="会場表示"]');

/** The display windows the X server shows. */
async function displayWindows(environment) {
  const windows = (await environment.windows()).filter((w) => w.title === displayTitle);
  const viewable = [];
  for (const window of windows) if (await environment.isViewable(window.id)) viewable.push(window);
  return viewable;
}

/** Switches the session to the display's page (the handle that is not the main window's). */
async function toDisplay(app, mainHandle) {
  let other;
  await app.browser.waitUntil(
    async () => {
      other = (await app.browser.getWindowHandles()).find((handle) => handle !== mainHandle);
      return other !== undefined;
    },
    { timeout: 10_000, interval: 100, timeoutMsg: 'the display page never became a window of the session' },
  );
  await app.browser.switchToWindow(other);
  await app.browser.waitUntil(async () => (await mainText(app)) !== null, {
    timeout: 10_000,
    interval: 100,
    timeoutMsg: 'the display page shows no time',
  });
  return other;
}

const mainText = (app) => app.browser.execute(() => document.querySelector('[data-hall-main]')?.textContent ?? null);
const roundText = (app) => app.browser.execute(() => document.querySelector('[data-hall-round]')?.textContent ?? null);

/** Polls the current page until `read` gives `expected`; resolves with the milliseconds it took. */
async function until(app, read, expected, ms) {
  const started = Date.now();
  let seen;
  await app.browser.waitUntil(
    async () => {
      seen = await read(app);
      return typeof expected === 'function' ? expected(seen) : seen === expected;
    },
    { timeout: ms, interval: 50 },
  ).catch(() => assert.fail(`still ${JSON.stringify(seen)} after ${ms} ms`));
  return Date.now() - started;
}

describe('the hall display', () => {
  let environment;
  before(async () => {
    environment = await Environment.start();
    await environment.startWindowManager();
  });
  after(() => environment?.stop());

  it('opens once, follows the main window within a second and is refused every native command', () =>
    withApp(environment, null, async (app) => {
      await app.waitForPage();
      await app.skipOnboarding();
      const main = await app.browser.getWindowHandle();

      await openDisplay(app);
      const [display] = await displayWindows(environment).then(async (found) => {
        if (found.length) return found;
        await app.nativeWindow({ title: displayTitle });
        return displayWindows(environment);
      });
      assert.ok(display, 'no display window');

      // A second press brings the same window forward and opens none.
      await openDisplay(app);
      await delay(1_000);
      assert.equal((await displayWindows(environment)).length, 1);
      assert.equal((await app.browser.getWindowHandles()).length, 2);

      const displayHandle = await toDisplay(app, main);
      await until(app, mainText, '25:00', 5_000);
      assert.equal(await roundText(app), 'Round 1');

      // Started in the main window: the first second ends one second after the start.
      await app.browser.switchToWindow(main);
      await press(app, 'button=スタート');
      const startedAt = Date.now();
      await app.browser.switchToWindow(displayHandle);
      await until(app, mainText, '24:59', 3_000);
      const firstChange = Date.now() - startedAt;
      assert.ok(firstChange <= 2_000, `the display showed 24:59 ${firstChange} ms after the start`);

      // The round counter and a stop show within a second.
      await app.browser.switchToWindow(main);
      await press(app, 'button[aria-label="次のラウンド"]');
      await press(app, 'button=ストップ');
      const stoppedAt = await app.browser.execute(
        () => document.querySelector('[data-timer-dial="main"] [data-dial-text]')?.textContent,
      );
      await app.browser.switchToWindow(displayHandle);
      assert.ok((await until(app, roundText, 'Round 2', 1_500)) <= 1_000);
      assert.ok((await until(app, mainText, stoppedAt, 1_500)) <= 1_000);

      // The display's pages are granted nothing.
      for (const command of [
        'plugin:app|version',
        'plugin:notification|notify',
        'plugin:notification|is_permission_granted',
        'plugin:opener|open_url',
        'plugin:process|exit',
        'plugin:window|open_display',
        'plugin:window-state|save_window_state',
      ]) {
        assert.deepEqual(
          await invokeFromPage(app, command, { url: 'https://example.com/', options: { title: 'x' } }),
          ['error', `Command ${command} not allowed by ACL`],
          command,
        );
      }
      assert.ok(app.running());
      assert.deepEqual(await app.profile.openedUrls(), []);

      // Closing the display leaves the main window alone; it opens again on the next press.
      await environment.requestClose(display.id);
      await app.browser.switchToWindow(main);
      await app.browser.waitUntil(async () => (await displayWindows(environment)).length === 0, {
        timeout: 5_000,
        interval: 100,
        timeoutMsg: 'the display did not close',
      });
      assert.ok(app.running());
      await openDisplay(app);
      await app.nativeWindow({ title: displayTitle });
      assert.equal((await displayWindows(environment)).length, 1);
    }));

  it('goes full screen with F11 or a double click, leaves it with Escape, and reopens as it was left', () =>
    withApp(environment, null, async (app) => {
      await app.waitForPage();
      await app.skipOnboarding();
      const main = await app.browser.getWindowHandle();
      await openDisplay(app);
      const windowed = await app.nativeWindow({ title: displayTitle });
      assert.deepEqual([windowed.width, windowed.height], [1280, 720]);
      await toDisplay(app, main);

      const isFullScreen = async () => {
        const [window] = await displayWindows(environment);
        return (
          window !== undefined &&
          window.width === screen.width &&
          window.height === screen.height &&
          (await environment.windowStates(window.id)).includes('_NET_WM_STATE_FULLSCREEN')
        );
      };
      const isWindowed = async () => {
        const [window] = await displayWindows(environment);
        return window?.width === 1280 && window?.height === 720;
      };
      const becomes = (check, what) =>
        app.browser.waitUntil(check, { timeout: 5_000, interval: 100, timeoutMsg: what });

      // Keys and clicks come from the X server, as from the keyboard and mouse.
      await environment.typeKey(windowed.id, 'F11');
      await becomes(isFullScreen, 'F11 did not go full screen');

      // The figures themselves (not their line) stand at least 40 % of the screen's height.
      const digits = await app.browser.execute(() => {
        const element = document.querySelector('[data-hall-main]');
        const style = getComputedStyle(element);
        const context = document.createElement('canvas').getContext('2d');
        context.font = `${style.fontWeight} ${style.fontSize} ${style.fontFamily}`;
        const text = context.measureText(element.textContent);
        const box = element.getBoundingClientRect();
        return {
          glyphs: text.actualBoundingBoxAscent + text.actualBoundingBoxDescent,
          width: box.width,
          innerHeight: window.innerHeight,
          innerWidth: window.innerWidth,
        };
      });
      assert.ok(digits.glyphs >= 0.4 * digits.innerHeight && digits.width <= digits.innerWidth, JSON.stringify(digits));

      await environment.doubleClick(windowed.id);
      await becomes(isWindowed, 'a double click did not leave full screen');
      await environment.doubleClick(windowed.id);
      await becomes(isFullScreen, 'a double click did not go full screen');

      assert.deepEqual(await app.restart(), { code: 0, signal: null });
      await app.waitForPage();
      const state = await app.profile.readWindowState();
      assert.equal(state.display.fullscreen, true);
      assert.deepEqual([state.display.width, state.display.height], [1280, 720]);
      assert.equal(typeof state.main.width, 'number', 'the main window keeps its own entry');

      await openDisplay(app);
      await becomes(isFullScreen, 'reopened not full screen');
      const [reopened] = await displayWindows(environment);
      await environment.typeKey(reopened.id, 'Escape');
      await becomes(isWindowed, 'Escape did not leave full screen');
    }));

  it('closes with the main window, and the program ends', () =>
    withApp(environment, null, async (app) => {
      await app.waitForPage();
      await app.skipOnboarding();
      await openDisplay(app);
      await app.nativeWindow({ title: displayTitle });
      const mainWindow = await app.nativeWindow();
      await environment.requestClose(mainWindow.id);
      assert.deepEqual(await app.waitForExit(), { code: 0, signal: null });
      assert.equal((await displayWindows(environment)).length, 0);
      const state = await app.profile.readWindowState();
      assert.ok(state.main && state.display, JSON.stringify(state));
    }));
});
