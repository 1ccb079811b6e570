import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { App, Environment, Profile, delay, startProgram, windowTitle, withApp, withOutput } from './harness.mjs';

const TIMER_KEY = 'quillet:timer-state';
const PREFS_KEY = 'quillet:notification-prefs';

/** The program's main windows on the display, each with the process that owns it. */
async function mainWindows(environment) {
  const windows = [];
  for (const window of (await environment.windows()).filter((w) => w.title === windowTitle)) {
    if (await environment.isViewable(window.id)) windows.push({ ...window, pid: await environment.windowPid(window.id) });
  }
  return windows;
}

/** Polls `check` (an async predicate) until it holds or `ms` pass; resolves with whether it held. */
async function eventually(check, ms = 10_000) {
  const deadline = Date.now() + ms;
  while (Date.now() < deadline) {
    if (await check()) return true;
    await delay(100);
  }
  return false;
}

async function windowOf(environment, pid) {
  let found;
  await eventually(async () => {
    found = (await mainWindows(environment)).find((w) => w.pid === pid);
    return Boolean(found);
  });
  assert.ok(found, `no window of process ${pid}; windows: ${JSON.stringify(await mainWindows(environment))}`);
  return found;
}

describe('one program per data folder', () => {
  let environment;
  before(async () => {
    environment = await Environment.start();
    // Raising a window is the window manager's work.
    await environment.startWindowManager();
  });
  after(() => environment?.stop());

  it('a second start brings the running window to the front, even from minimized, and ends; another data folder runs its own program', async () => {
    const first = await App.launch(environment, await Profile.create(environment));
    const other = startProgram(environment, await Profile.create(environment));
    try {
      await first.waitForPage();
      const firstWindow = await windowOf(environment, first.pid);
      const otherWindow = await windowOf(environment, other.pid);
      assert.ok(
        await eventually(async () => (await environment.activeWindow()) === otherWindow.id),
        'the later program\'s window did not become the active one',
      );

      const again = await startProgram(environment, first.profile).waitForExit();
      assert.deepEqual({ code: again.code, signal: again.signal }, { code: 0, signal: null }, again.output);
      assert.match(again.output, /already runs .*brought to the front/);

      assert.ok(
        await eventually(async () => (await environment.activeWindow()) === firstWindow.id),
        `the running window was not raised (active: ${await environment.activeWindow()}, first: ${firstWindow.id})`,
      );
      const pids = (await mainWindows(environment)).map((w) => w.pid).sort();
      assert.deepEqual(pids, [first.pid, other.pid].sort(), 'one window per data folder');
      assert.ok(first.running() && other.running());

      // A minimized window comes back too.
      await environment.requestMinimize(firstWindow.id);
      assert.ok(await eventually(async () => !(await environment.isViewable(firstWindow.id))), 'the window was not minimized');
      const third = await startProgram(environment, first.profile).waitForExit();
      assert.equal(third.code, 0, third.output);
      assert.ok(
        await eventually(async () => (await environment.isViewable(firstWindow.id)) && (await environment.activeWindow()) === firstWindow.id),
        'the minimized window was not brought back',
      );
    } catch (error) {
      throw withOutput(error, first);
    } finally {
      await first.dispose();
      await other.stop();
    }
  });

  it("sends a seeded round's alert once, with a second start in between", () =>
    withApp(environment, null, async (app) => {
      await app.waitForPage();
      // One timer whose end comes in a few seconds: just long enough to restart and start again.
      const due = Date.now() + 12_000;
      const record = {
        running: true,
        baseSeconds: 1500,
        round: 2,
        timers: { 残り10分まで: { startedAt: due - 900_000, pausedRemaining: null } },
        notified: {},
        roundStartedAt: due - 1_500_000,
      };
      await app.browser.execute(
        (timerKey, prefsKey, timer, prefs) => {
          localStorage.setItem('quillet-onboarding-completed', '1');
          localStorage.setItem(prefsKey, prefs);
          localStorage.setItem(timerKey, timer);
        },
        TIMER_KEY,
        PREFS_KEY,
        JSON.stringify(record),
        JSON.stringify({ version: 2, enabled: true, secondsBefore: 2, muted: false, haptics: true }),
      );
      await app.restart();
      await app.waitForPage();
      await environment.clearNotifications();

      const again = await startProgram(environment, app.profile).waitForExit();
      assert.equal(again.code, 0, again.output);
      assert.ok(Date.now() < due - 500, 'the starts took too long for the alert to be due later');

      await eventually(async () => (await environment.notifications()).length > 0, due + 8_000 - Date.now());
      // A second scheduler would send its copy within the next seconds.
      await delay(2_500);
      const sent = await environment.notifications();
      assert.deepEqual(
        sent.map(({ body }) => body),
        ['残り10分まで 終了しました'],
      );
      assert.equal((await mainWindows(environment)).length, 1);
    }));

  it('without a session bus, the lock in the data folder still keeps a second start out', async () => {
    const profile = await Profile.create(environment);
    const noBus = { DBUS_SESSION_BUS_ADDRESS: `unix:path=${profile.root}/no-bus` };
    const first = startProgram(environment, profile, { env: noBus });
    try {
      await windowOf(environment, first.pid);
      const again = await startProgram(environment, profile, { env: noBus }).waitForExit();
      assert.deepEqual({ code: again.code, signal: again.signal }, { code: 0, signal: null }, again.output);
      assert.match(again.output, /already runs/);
      assert.deepEqual((await mainWindows(environment)).map((w) => w.pid), [first.pid]);
      assert.ok(first.running(), first.output);
    } finally {
      await first.stop();
    }
  });
});
