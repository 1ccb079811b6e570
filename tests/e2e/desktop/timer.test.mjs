import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { Environment, delay, withApp } from './harness.mjs';

const TIMER_KEY = 'quillet:timer-state';
const PREFS_KEY = 'quillet:notification-prefs';
const MAIN = 'メインタイマー';

/** Durations under the default limit of 1500 s. */
const DURATION_MS = { [MAIN]: 1500_000, 残り10分まで: 900_000, 残り5分まで: 1200_000, 残り3分まで: 1320_000 };

/**
 * A running round whose alerts fall due at the instants given (ms since the epoch). A real round
 * spreads its alerts over 25 minutes; the timers of a stored round start independently, so each
 * is started just long enough ago for its end to come within seconds.
 */
function roundDueAt(due, roundStartedAt) {
  const timers = Object.fromEntries(
    Object.entries(due).map(([name, at]) => [name, { startedAt: at - DURATION_MS[name], pausedRemaining: null }]),
  );
  return { running: true, baseSeconds: 1500, round: 2, timers, notified: {}, roundStartedAt };
}

/** Sound on or off, and an advance notice of 2 s so the warning comes just before the end. */
const prefs = (muted) => ({ version: 2, enabled: true, secondsBefore: 2, muted, haptics: true });

async function seedAndRestart(app, record, preferences) {
  await app.browser.execute(
    (timerKey, prefsKey, timer, p) => {
      localStorage.setItem('quillet-onboarding-completed', '1');
      localStorage.setItem(prefsKey, p);
      localStorage.setItem(timerKey, timer);
    },
    TIMER_KEY,
    PREFS_KEY,
    JSON.stringify(record),
    JSON.stringify(preferences),
  );
  await app.restart();
  await app.waitForPage();
}

async function waitForNotifications(environment, count, ms) {
  let sent = [];
  const deadline = Date.now() + ms;
  while (Date.now() < deadline) {
    sent = await environment.notifications();
    if (sent.length >= count) return sent;
    await delay(100);
  }
  return sent;
}

const storedRecord = (app) => app.browser.execute((key) => JSON.parse(localStorage.getItem(key)), TIMER_KEY);

const dialText = (app, dial) =>
  app.browser.execute((name) => document.querySelector(`[data-timer-dial="${name}"] [data-dial-text]`)?.textContent, dial);

async function pressButton(app, text) {
  const button = await app.browser.$(`button=${text}`);
  await button.waitForClickable({ timeout: 5_000 });
  await button.click();
}

describe('round timer alerts', () => {
  let environment;
  before(async () => {
    environment = await Environment.start();
  });
  after(() => environment?.stop());

  for (const { muted, hint } of [
    { muted: false, hint: 'message-new-instant' },
    { muted: true, hint: undefined },
  ]) {
    it(`arrive on time as notifications, in order and once each (sound ${muted ? 'off' : 'on'})`, () =>
      withApp(environment, null, async (app) => {
        await app.waitForPage();
        const start = Date.now() + 9_000;
        const due = {
          残り10分まで: start,
          残り5分まで: start + 1_000,
          残り3分まで: start + 2_000,
          [MAIN]: start + 5_000,
        };
        await seedAndRestart(app, roundDueAt(due, start - 1_500_000), prefs(muted));
        await environment.clearNotifications();
        assert.ok(Date.now() < start - 500, 'the restart took too long for the alerts to be due later');

        const sent = await waitForNotifications(environment, 5, start + 9_000 - Date.now());
        // Anything sent twice would arrive within the next seconds.
        await delay(2_500);
        const all = await environment.notifications();
        assert.deepEqual(
          all.map(({ appName, summary, body, hints }) => ({ appName, summary, body, sound: hints['sound-name'] })),
          [
            '残り10分まで 終了しました',
            '残り5分まで 終了しました',
            '残り3分まで 終了しました',
            'メインタイマー まもなく終了です',
            'メインタイマー 終了しました',
          ].map((body) => ({ appName: 'Quillet', summary: 'Quillet', body, sound: hint })),
        );
        assert.equal(sent.length, 5);

        const record = await storedRecord(app);
        assert.deepEqual(Object.keys(record.notified).sort(), [
          '残り10分まで:expire',
          '残り3分まで:expire',
          '残り5分まで:expire',
          `${MAIN}:expire`,
          `${MAIN}:warning`,
        ].sort());
        assert.ok(Object.values(record.notified).every((token) => token === record.roundStartedAt));
      }));
  }

  it('never sends an alert of a round stopped before it falls due', () =>
    withApp(environment, null, async (app) => {
      await app.waitForPage();
      const start = Date.now() + 10_000;
      await seedAndRestart(
        app,
        roundDueAt({ 残り10分まで: start, 残り5分まで: start + 500, 残り3分まで: start + 1_000, [MAIN]: start + 3_000 }, start),
        prefs(false),
      );
      await environment.clearNotifications();
      await pressButton(app, 'ストップ');
      assert.equal((await storedRecord(app)).running, false);
      assert.ok(Date.now() < start, 'stopped too late to prove anything');
      await delay(start + 4_000 - Date.now());
      assert.deepEqual(await environment.notifications(), []);
    }));

  it('sound the tone through an output that rests between alerts and wakes, minimised, without a press', async () => {
    // Minimising needs a window manager; the other alert tests run without one.
    await environment.startWindowManager();
    try {
      await withApp(environment, null, async (app) => {
        await app.waitForPage();
        // A paused round whose last sub-timer has 6 s left when start is pressed.
        const paused = (seconds) => ({ startedAt: null, pausedRemaining: seconds });
        const record = {
          running: false,
          baseSeconds: 1500,
          round: 2,
          timers: { [MAIN]: paused(1400), 残り10分まで: paused(800), 残り5分まで: paused(1100), 残り3分まで: paused(6) },
          notified: {},
          roundStartedAt: Date.now() - 100_000,
        };
        await seedAndRestart(app, record, prefs(false));
        await environment.clearNotifications();
        // Every state the page's audio output passes through, from its creation on.
        await app.browser.execute(() => {
          const Output = window.AudioContext;
          window.outputStates = [];
          window.AudioContext = class extends Output {
            constructor(...args) {
              super(...args);
              const note = () => window.outputStates.push(this.state);
              note();
              this.addEventListener('statechange', note);
            }
          };
        });
        await pressButton(app, 'スタート');
        // The alert comes while the window is minimised, as it often does at an event.
        await environment.requestMinimize((await app.nativeWindow()).id);
        await app.browser.waitUntil(async () => (await app.browser.execute(() => document.visibilityState)) === 'hidden', {
          timeout: 4_000,
          timeoutMsg: 'the page did not become hidden',
        });

        const sent = await waitForNotifications(environment, 1, 12_000);
        assert.deepEqual(
          sent.map(({ body }) => body),
          ['残り3分まで 終了しました'],
        );
        const states = () => app.browser.execute(() => window.outputStates.filter((s, i, all) => s !== all[i - 1]));
        await app.browser.waitUntil(async () => (await states()).join(' ').endsWith('running suspended running suspended'), {
          timeout: 8_000,
          interval: 100,
          timeoutMsg: 'the output did not rest after the press, wake for the alert and rest again',
        });
        await environment.clearNotifications();
      });
    } finally {
      await environment.stopWindowManager();
    }
  });

  it('delivers the alerts missed while the program was closed at the next start, silently', () =>
    withApp(environment, null, async (app) => {
      await app.waitForPage();
      const longAgo = Date.now() - 1_600_000;
      const record = roundDueAt(
        { 残り10分まで: longAgo + 900_000, 残り5分まで: longAgo + 1_200_000, 残り3分まで: longAgo + 1_320_000, [MAIN]: longAgo + 1_500_000 },
        longAgo,
      );
      await seedAndRestart(app, record, { ...prefs(false), secondsBefore: 30 });
      const sent = await waitForNotifications(environment, 5, 10_000);
      await delay(2_000);
      assert.deepEqual(await environment.notifications(), sent);
      assert.deepEqual(
        sent.map(({ body, hints }) => [body, hints['sound-name'] ?? null]),
        [
          ['メインタイマー まもなく終了です', null],
          ['メインタイマー 終了しました', null],
          ['残り10分まで 終了しました', null],
          ['残り5分まで 終了しました', null],
          ['残り3分まで 終了しました', null],
        ],
      );
      // The main timer counts on past its end.
      assert.match(await dialText(app, 'main'), /^-01:4\d$/);
    }));
});

describe('a running round', () => {
  let environment;
  before(async () => {
    environment = await Environment.start();
  });
  after(() => environment?.stop());

  it('survives the program being killed, and its start time is shared to the browser', () =>
    withApp(environment, null, async (app) => {
      await app.waitForPage();
      await app.skipOnboarding();
      await pressButton(app, 'スタート');
      await app.browser.waitUntil(async () => (await storedRecord(app))?.running === true, { timeout: 5_000 });
      const before = await storedRecord(app);
      // localStorage reaches the disk within about half a second of a write.
      await delay(1_500);

      await app.crashAndRestart();
      await app.waitForPage();
      const after = await storedRecord(app);
      assert.equal(after.running, true);
      assert.deepEqual(after.timers, before.timers);
      assert.equal(after.roundStartedAt, before.roundStartedAt);
      const elapsed = Math.floor((Date.now() - before.roundStartedAt) / 1000);
      const shown = await dialText(app, 'main');
      const [mm, ss] = shown.split(':').map(Number);
      assert.ok(Math.abs(1500 - (mm * 60 + ss) - elapsed) <= 2, `main dial shows ${shown} after ${elapsed} s`);

      await app.profile.forgetOpenedUrls();
      const text = await app.browser.execute((startedAt) => {
        const at = new Date(startedAt);
        const two = (n) => String(n).padStart(2, '0');
        return `R1 ${two(at.getHours())}:${two(at.getMinutes())} スタート`;
      }, before.roundStartedAt);
      await (await app.browser.$('button[aria-label="LINEで共有"]')).click();
      await app.browser.waitUntil(async () => (await app.profile.openedUrls()).length > 0, { timeout: 5_000 });
      await delay(500);
      assert.deepEqual(await app.profile.openedUrls(), [
        `https://social-plugins.line.me/R/share?text=${encodeURIComponent(text)}`,
      ]);
      assert.equal(await app.browser.getUrl(), 'quillet://localhost/app');
    }));
});
