import assert from 'node:assert/strict';
import { mkdir, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';

import { Environment, withApp } from './harness.mjs';

const TIMER_NAMES = ['メインタイマー', '残り10分まで', '残り5分まで', '残り3分まで'];
/** The page's inline start of the UI, which a page that only runs its early scripts leaves out. */
const START_SCRIPT = /<script>(?:(?!<\/script>)[\s\S])*\.start\([\s\S]*?<\/script>/;

/** A saved ruling that grants `table` `minutes` more in round `round`, as the ruling page stores it. */
function extension(id, table, round, minutes) {
  const text = `R${round}｜卓番: ${table}｜延長 +${minutes}分`;
  const draft = { mode: 'ruling', roundType: 'round', round: String(round), tableNumber: table, extension: minutes, hasExtension: true };
  return { id, type: 'ruling', matchType: `R${round}`, timestamp: Date.now(), text, tableNumber: table, draft };
}

/**
 * A returning user's store: the introduction done, round 4 stopped inside its warning, with a
 * table of its own extended (no end while the round is stopped) and one of round 3, whose time
 * was called two minutes ago, still playing on.
 */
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
    'quillet:called-rounds': JSON.stringify({ rounds: [{ round: 3, token: now - 90 * 60_000, endedAt: now - 2 * 60_000, alerted: {} }] }),
    'quillet:ruling-log': JSON.stringify([extension('r1', '12', 3, 10), extension('r2', '5', 4, 3)]),
  };
}

/** The program plays its storage journal into the page's store before the page's scripts run. */
async function writeJournal(profile, values) {
  await mkdir(profile.dataDir, { recursive: true });
  const lines = Object.entries(values).map(([key, value]) => `${JSON.stringify({ key, value })}\n`);
  await writeFile(path.join(profile.dataDir, '.storage-journal'), lines.join(''));
}

/**
 * What a document shows of the round, with each dial's, action button's and board line's place in
 * its window: run in the page against the live document, or against the frame still of a document
 * that only ran its early scripts.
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
  // The page's icon buttons, each by its icon (lucide-volume-2 is "volume-2").
  const iconOf = (button) =>
    [...(button.querySelector('svg')?.classList ?? [])].find((name) => name.startsWith('lucide-') && name !== 'lucide-icon') ?? null;
  const actions = root.querySelector('[aria-label="会場表示"]')?.parentElement;
  return {
    round: root.querySelector('[data-round-label]')?.textContent,
    dials: dials.map((dial) => dial?.querySelector('[data-dial-text]')?.textContent),
    looks: dials.map((dial) => dial?.getAttribute('data-look')),
    places: dials.map(place),
    badge: root.querySelector('[data-timer-indicator]')?.textContent ?? null,
    share: root.querySelector('[data-round-share]') !== null,
    previous: previous?.tagName === 'BUTTON' && previous.style.visibility !== 'hidden',
    actions: [...(actions?.children ?? [])].map((button) => ({ icon: iconOf(button), place: place(button) })),
    board: [...root.querySelectorAll('[data-extension-board] [data-extension-table]')].map((line) => ({
      text: line.textContent.replace(/\s+/g, ' ').trim(),
      ends: line.querySelector('time')?.getAttribute('datetime') ?? null,
      place: place(line),
    })),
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
        // start taken out), on the same store. The program gives its bridge to the window's own
        // page alone, so the frame's window gets the page's before the page is written into it.
        const first = await app.browser.executeAsync(`
          const done = arguments[arguments.length - 1];
          const figuresIn = ${figuresIn};
          fetch(location.href).then((response) => response.text()).then((html) => {
            const frame = document.createElement('iframe');
            frame.style.cssText = 'position:fixed;left:0;top:0;border:0;width:' + innerWidth + 'px;height:' + innerHeight + 'px';
            document.body.append(frame);
            const inner = frame.contentWindow;
            inner.__QUILLET__ = window.__QUILLET__;
            inner.document.open();
            let read = false;
            const readFigures = () => {
              if (read) return;
              read = true;
              const still = inner.document.getElementById('frame-still');
              done({ shown: still !== null && !still.hidden, figures: figuresIn(inner.document) });
              frame.remove();
            };
            inner.addEventListener('load', readFigures);
            inner.document.write(html.replace(${START_SCRIPT}, ''));
            inner.document.close();
            if (inner.document.readyState === 'complete') readFigures();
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
        // The desktop program's row has the floor share last; round 3's table ends first, round 4's has no end yet.
        assert.deepEqual(
          live.actions.map((action) => action.icon),
          ['lucide-volume-x', 'lucide-bell', 'lucide-settings', 'lucide-presentation', 'lucide-radio-tower'],
        );
        assert.deepEqual(
          live.board.map((line) => [line.text.replace(/\d\d:\d\d:\d\d/, 'hh:mm:ss'), line.ends !== null]),
          [
            ['R3卓12 +10分 hh:mm:ssに終了', true],
            ['卓5 +3分', false],
          ],
        );
        const marks = await app.browser.execute(() => performance.getEntriesByName('quillet:usable', 'mark').length);
        assert.equal(marks, 1);
      },
    ));
});
