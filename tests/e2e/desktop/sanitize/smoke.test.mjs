// One pass over what the program does, run against the build with AddressSanitizer and
// UndefinedBehaviorSanitizer (QUILLET_E2E_PROGRAM=out-sanitize/quillet): start, every page,
// a round whose alert arrives on the bus, quit. Any sanitizer report fails it.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { Environment, delay, withApp } from '../harness.mjs';

const SANITIZER_REPORT = /ERROR: AddressSanitizer|ERROR: LeakSanitizer|runtime error:|SUMMARY: UndefinedBehaviorSanitizer/;

/** A running round whose main timer ends at `endsAt`; the sub-timers stand paused, so only its two alerts come. */
function roundEndingAt(endsAt) {
  const paused = { startedAt: null, pausedRemaining: 300 };
  return {
    running: true,
    baseSeconds: 1500,
    round: 1,
    timers: { メインタイマー: { startedAt: endsAt - 1500_000, pausedRemaining: null }, 残り10分まで: paused, 残り5分まで: paused, 残り3分まで: paused },
    notified: {},
    roundStartedAt: endsAt - 1500_000,
  };
}

describe('the program under the sanitizers', () => {
  let environment;
  before(async () => {
    environment = await Environment.start();
  });
  after(() => environment?.stop());

  it('shows every page, delivers an alert and quits cleanly', () =>
    withApp(environment, null, async (app) => {
      await app.waitForPage();
      await app.skipOnboarding();

      const menuLabels = () =>
        app.browser.execute(() =>
          [...document.querySelectorAll('nav[aria-label="メニュー"] button')].map((b) => b.textContent.trim()),
        );
      await app.browser.waitUntil(async () => (await menuLabels()).length >= 6, {
        timeout: 15_000,
        interval: 100,
        timeoutMsg: 'the menu never listed the pages',
      });
      const labels = await menuLabels();
      for (const index of labels.keys()) {
        await app.browser.execute((i) => document.querySelectorAll('nav[aria-label="メニュー"] button')[i].click(), index);
        await delay(300);
        assert.equal(await app.browser.execute(() => document.querySelector('main h1, h1') !== null), true);
      }

      const endsAt = Date.now() + 6_000;
      await app.browser.execute(
        (record) => {
          localStorage.setItem('quillet:notification-prefs', JSON.stringify({ version: 2, enabled: true, secondsBefore: 2, muted: true, haptics: true }));
          localStorage.setItem('quillet:timer-state', record);
        },
        JSON.stringify(roundEndingAt(endsAt)),
      );
      await app.restart();
      await app.waitForPage();

      const deadline = endsAt + 10_000;
      let bodies = [];
      while (Date.now() < deadline && bodies.length < 2) {
        bodies = (await environment.notifications()).map((n) => n.body);
        await delay(200);
      }
      assert.equal(bodies.length, 2, `alerts on the bus: ${JSON.stringify(bodies)}`);

      const exit = await app.terminate();
      assert.deepEqual({ code: exit.code, signal: exit.signal }, { code: 0, signal: null });
      assert.doesNotMatch(app.output, SANITIZER_REPORT);
    }));
});
