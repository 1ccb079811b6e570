import assert from 'node:assert/strict';
import { access, mkdir, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';

import { fillStore } from '../fill-store.js';
import { Environment, delay, withApp } from './harness.mjs';

const JOURNAL = '.storage-journal';
const PROBE = 'quillet:e2e-probe';
const FILLER = 'quillet-e2e-filler';
const TIMER_KEY = 'quillet:timer-state';
const UNSAVED = '変更を端末に保存できませんでした。';

const stored = (app, key) => app.browser.execute((name) => localStorage.getItem(name), key);
/** Everything in the store but the filler. */
const saved = (app) =>
  app.browser.execute(
    (filler) => Object.fromEntries(Object.keys(localStorage).filter((key) => key !== filler).map((key) => [key, localStorage.getItem(key)])),
    FILLER,
  );
const exists = (file) => access(file).then(
  () => true,
  () => false,
);

async function press(app, selector) {
  const button = await app.browser.$(selector);
  await button.waitForClickable({ timeout: 10_000 });
  await button.click();
}

describe('the page store in the program', () => {
  let environment;
  before(async () => {
    environment = await Environment.start();
  });
  after(() => environment?.stop());

  it("never plays a journal back over newer values once the journal's rewrite has failed", () =>
    withApp(
      environment,
      async (profile) => {
        // What the last run journaled, and a temporary file the journal's first rewrite can't make.
        await mkdir(path.join(profile.dataDir, `${JOURNAL}.tmp`), { recursive: true });
        const lines = [
          { key: 'quillet-onboarding-completed', value: '1' },
          { key: PROBE, value: 'from the last run' },
        ];
        await writeFile(path.join(profile.dataDir, JOURNAL), lines.map((line) => JSON.stringify(line) + '\n').join(''));
      },
      async (app) => {
        await app.waitForPage();
        // Played back into the store at the start, as it should be.
        assert.equal(await stored(app, PROBE), 'from the last run');

        await app.browser.execute((key) => localStorage.setItem(key, 'newer'), PROBE);
        await app.browser.waitUntil(async () => !(await exists(path.join(app.profile.dataDir, JOURNAL))), {
          timeout: 5_000,
          timeoutMsg: 'the journal that could not be rewritten is still there',
        });
        // The store itself reaches the disk within about half a second.
        await delay(1_500);
        await app.restart();
        await app.waitForPage();
        assert.equal(await stored(app, PROBE), 'newer');
      },
    ));

  it('tells of a change the full store refused, keeps what it held, and saves the change once there is room', () =>
    withApp(environment, null, async (app) => {
      await app.waitForPage();
      await app.skipOnboarding();
      const before = await saved(app);

      await app.browser.execute(fillStore, FILLER, 'x');
      await press(app, 'button=スタート');
      const notice = await app.browser.$('[data-unsaved-notice]');
      await notice.waitForDisplayed({ timeout: 5_000 });
      assert.match(await notice.getText(), new RegExp(`^${UNSAVED}`));
      assert.equal(await notice.getAttribute('role'), 'alert');
      assert.deepEqual(await saved(app), before);

      // Room is made; the next change the store takes brings the refused one with it.
      await app.browser.execute((key) => localStorage.removeItem(key), FILLER);
      await press(app, 'button[aria-label="テーマ切替"]');
      await notice.waitForDisplayed({ reverse: true, timeout: 5_000 });
      assert.equal(JSON.parse(await stored(app, TIMER_KEY)).running, true);

      await delay(1_500);
      await app.restart();
      await app.waitForPage();
      assert.equal(JSON.parse(await stored(app, TIMER_KEY)).running, true);
    }));
});
