import assert from 'node:assert/strict';
import { mkdir, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';

import { Environment, withApp } from './harness.mjs';

const TIMER_NAMES = ['メインタイマー', '残り10分まで', '残り5分まで', '残り3分まで'];
/** The page's inline start of the UI, which a page that only runs its early scripts leaves out. */
const START_SCRIPT = /<script>(?:(?!<\/script>)[\s\S])*\.start\([\s\S]*?<\/script>/;

/** A returning user's store: the introduction done, round 4 stopped inside its warning. */
function returningStore(now) {
  const left = [25, 0, 0, 0];
  return {
    'quillet-onboarding-completed': '1',
    'quillet:timer-state': JSON.stringify({
      running: false,
      baseSeconds: 1500,
      round: 4,
      timers: Object.fromEntries(TIMER_NAMES.map((name, at) => [name, { startedAt: null, pausedRemaining: left[at] }])),
      notified: {},
      roundStartedAt: now - 30 * 60_000,
    }),
  };
}

/** The program plays its storage journal into the page's store before the page's scripts run. */
async function writeJournal(profile, values) {
  await mkdir(profile.dataDir, { recursive: true });
  const lines = Object.entries(values).map(([key, value]) => `${JSON.stringify({ key, value })}\n`);
  await writeFile(path.join(profile.dataDir, '.storage-journal'), lines.join(''));
}

/**
 * What a document shows of the round, with each dial's place in its window: run in the page
 * against the live document, or against the frame still of a document that only ran its early
 * scripts.
 */
function figuresIn(doc) {
  const root = doc.getElementById('frame-still') ?? doc.body;
  const dials = ['main', '残り10分', '残り5分', '残り3分'].map((dial) => root.querySelector(`[data-timer-dial="${dial}"]`));
  const previous = root.querySelector('[data-round-navigator]')?.firstElementChild;
  // Across and in size only: the live page's first frame has the prompt to switch notifications on
  // above the dials, as the still has, until the host's answer about the permission takes it away.
  const place = (element) => {
    const rect = element?.getBoundingClientRect();
    return rect ? [rect.x, rect.width, rect.height].map(Math.round) : null;
  };
  return {
    round: root.querySelector('[data-round-label]')?.textContent,
    dials: dials.map((dial) => dial?.querySelector('[data-dial-text]')?.textContent),
    looks: dials.map((dial) => dial?.getAttribute('data-look')),
    places: dials.map(place),
    badge: root.querySelector('[data-timer-indicator]')?.textContent ?? null,
    share: root.querySelector('[data-round-share]') !== null,
    previous: previous?.tagName === 'BUTTON' && previous.style.visibility !== 'hidden',
  };
}

describe("a returning user's start", () => {
  let environment;
  before(async () => {
    environment = await Environment.start();
  });
  after(() => environment?.stop());

  it('paints the stored round in its first frame exactly as the live UI then shows it, and marks the page usable', () =>
    withApp(
      environment,
      (profile) => writeJournal(profile, returningStore(Date.now())),
      async (app) => {
        await app.waitForPage();
        // The live UI has taken the still's place.
        await app.browser.waitUntil(() => app.browser.execute(() => document.getElementById('frame-still') === null), {
          timeout: 10_000,
          timeoutMsg: 'the frame still is still there',
        });
        const live = await app.browser.execute(`return (${figuresIn})(document);`);

        // The first frame: the same page, window-sized, with only its early scripts run (the UI's
        // start taken out), on the same store.
        const first = await app.browser.executeAsync(`
          const done = arguments[arguments.length - 1];
          const figuresIn = ${figuresIn};
          fetch(location.href).then((response) => response.text()).then((html) => {
            const frame = document.createElement('iframe');
            frame.style.cssText = 'position:fixed;left:0;top:0;border:0;width:' + innerWidth + 'px;height:' + innerHeight + 'px';
            frame.srcdoc = html.replace(${START_SCRIPT}, '');
            frame.onload = () => {
              const still = frame.contentDocument.getElementById('frame-still');
              done({ shown: still !== null && !still.hidden, figures: figuresIn(frame.contentDocument) });
              frame.remove();
            };
            document.body.append(frame);
          });`);

        assert.equal(first.shown, true, 'the early script did not show the still');
        assert.deepEqual(first.figures, live);
        assert.deepEqual(
          { round: live.round, dials: live.dials, looks: live.looks, badge: live.badge, share: live.share, previous: live.previous },
          {
            round: 'Round 4',
            dials: ['00:25', '00:00', '00:00', '00:00'],
            looks: ['warning', 'finished', 'finished', 'finished'],
            badge: 'R4 00:25',
            share: true,
            previous: true,
          },
        );
        const marks = await app.browser.execute(() => performance.getEntriesByName('quillet:usable', 'mark').length);
        assert.equal(marks, 1);
      },
    ));
});
