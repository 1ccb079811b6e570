import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { after, before, describe, it } from 'node:test';

import { treeMemory } from '../../../bench/hall_display/memory.mjs';
import { Environment, addFrame, delay, invokeFromPage, testFrameOrigin, testProgramPath, withApp } from './harness.mjs';

const VERSION = ['ok', '2026.9.6'];
// What the whole tree may grow by over the floods after the first, once each has settled.
const GROWTH_BOUND_MIB = 50;
const ROUNDS = 3;

/**
 * One flood from the page: thousands of calls through the page's own bridge that must each be
 * refused with a message, and raw events on the bridge's channel that carry no usable call.
 * Resolves with what the calls answered: { made, answered, refusedWithMessage, accepted, replies }.
 */
function floodFromPage(app) {
  return app.browser.executeAsync((done) => {
    const bridge = window.__QUILLET__;
    const big = 'x'.repeat(3 * 1024 * 1024);
    const calls = [];
    const call = (cmd, args) => calls.push({ cmd, promise: bridge.invoke(cmd, args) });
    for (let i = 0; i < 1000; i += 1) {
      call(`plugin:nothing|here${i}`, {});
      call('plugin:opener|open_url', { url: i % 2 ? `javascript:alert(${i})` : `file:///etc/passwd?${i}` });
      call('plugin:process|exit', { code: `soon ${i}` });
    }
    for (let i = 0; i < 500; i += 1) {
      call('plugin:notification|notify', { options: i % 2 ? 'text' : [i] });
      call('plugin:app|version', i % 2 ? 'not an object' : [1, 2, 3]);
      call('plugin:window|set_title', { title: `forged ${i}` });
      call(`plugin:opener|open_url\u0000${i}`, { url: 'https://example.com/' });
    }
    for (let i = 0; i < 2; i += 1) {
      call('plugin:notification|notify', { options: { title: 'big', body: big } });
      call('plugin:opener|open_url', { url: `https://example.com/${big}` });
    }

    // Raw messages on the channel the bridge listens to: not JSON, no id, wrong member names, a
    // forged key, ids out of order and repeated, channel items for no channel, huge ones.
    const raw = (type, detail) => document.dispatchEvent(new CustomEvent(type, { detail }));
    // Replies to the raw calls (ids from 700000); the page's own calls go on meanwhile.
    const replies = { count: 0, accepted: 0 };
    const listen = (event) => {
      const reply = JSON.parse(event.detail);
      if (reply.id < 700000) return;
      replies.count += 1;
      if (reply.ok) replies.accepted += 1;
    };
    document.addEventListener('quillet:reply', listen);
    for (let i = 0; i < 1000; i += 1) {
      raw('quillet:invoke', i % 3 ? '{"id": 1, "cmd":' : 'not json at all');
      raw('quillet:invoke', JSON.stringify({ id: `${i}`, cmd: 'plugin:opener|open_url', args: { url: 'https://evil.example/' } }));
      raw('quillet:invoke', JSON.stringify({ id: 900000 + (i % 7), command: 'plugin:app|version', arguments: {} }));
      raw('quillet:invoke', JSON.stringify({ id: 800000 - i, cmd: 'plugin:opener|open_url', args: { url: 'file:///' }, key: 'forged' }));
      raw('quillet:channel', JSON.stringify({ id: i, index: 1000 - i, message: { forged: true } }));
      raw('quillet:ready', '');
    }
    raw('quillet:invoke', JSON.stringify({ id: 700000, cmd: 'plugin:app|version', args: big }));
    raw('quillet:invoke', big);

    Promise.all(
      calls.map(({ cmd, promise }) =>
        promise.then(
          (value) => ({ cmd, ok: true, value }),
          (error) => ({ cmd, ok: false, message: error instanceof Error ? error.message : String(error) }),
        ),
      ),
    ).then((answers) => {
      // Replies to the raw calls may still be on their way: wait until they stop coming.
      let last = -1;
      const settle = setInterval(() => {
        if (replies.count !== last) {
          last = replies.count;
          return;
        }
        clearInterval(settle);
        document.removeEventListener('quillet:reply', listen);
        done({
          made: calls.length,
          answered: answers.length,
          refusedWithMessage: answers.filter((a) => !a.ok && a.message.length > 0).length,
          accepted: answers.filter((a) => a.ok).map((a) => a.cmd),
          replies,
        });
      }, 1000);
    });
  });
}

/** The same from a frame of another origin: it has no bridge, and nothing it sends gets through. */
function floodFromFrame(app) {
  return app.browser.executeAsync((done) => {
    const big = 'x'.repeat(2 * 1024 * 1024);
    const seen = { bridge: typeof window.__QUILLET__, handler: typeof window.webkit?.messageHandlers?.quillet };
    let topBlocked = false;
    try {
      void window.top.document.title;
    } catch {
      topBlocked = true;
    }
    try {
      window.top.__QUILLET__.invoke('plugin:opener|open_url', { url: 'https://evil.example/' });
      topBlocked = false;
    } catch {
      // a frame of another origin cannot reach the page's objects
    }
    const message = (i) => [
      'not json',
      JSON.stringify({ id: i, cmd: 'plugin:opener|open_url', args: { url: 'https://evil.example/' } }),
      { id: i, cmd: 'plugin:notification|notify', args: { options: { title: 'from frame' } } },
      { __channel__: i },
    ][i % 4];
    for (let i = 0; i < 4000; i += 1) {
      window.parent.postMessage(message(i), '*');
      document.dispatchEvent(new CustomEvent('quillet:invoke', { detail: JSON.stringify(message(i)) }));
    }
    for (let i = 0; i < 2; i += 1) window.parent.postMessage(big, '*');
    new Notification('from frame', { body: 'x' });
    setTimeout(() => done({ ...seen, topBlocked }), 1000);
  });
}

/**
 * The tree's memory once garbage has had its chance to go: the least private dirty memory seen
 * over `seconds` of samples, as the web process frees what its script engine collects on its own
 * schedule.
 */
async function settledMemory(app, seconds = 8) {
  let least = null;
  for (let i = 0; i < seconds; i += 1) {
    const now = treeMemory(app.processTree());
    if (!least || now.dirtyMiB < least.dirtyMiB) least = now;
    await delay(1_000);
  }
  return least;
}

describe('the bridge under a flood of bad messages', () => {
  let environment;
  let server;
  before(async () => {
    environment = await Environment.start();
    server = createServer((request, response) => {
      response.writeHead(200, { 'content-type': 'text/html; charset=utf-8' });
      response.end('<!doctype html><title>foreign</title><p>foreign</p>');
    });
    await new Promise((resolve) => server.listen(Number(new URL(testFrameOrigin).port), '127.0.0.1', resolve));
  });
  after(async () => {
    server?.close();
    await environment?.stop();
  });

  it('refuses every page call with a message, runs nothing, keeps serving and stays within its memory', (t) =>
    withApp(
      environment,
      null,
      async (app) => {
        await app.waitForPage();
        await app.skipOnboarding();
        await addFrame(app, `${testFrameOrigin}/foreign`, 'foreign');
        await environment.clearNotifications();
        await app.profile.forgetOpenedUrls();
        const atStart = await settledMemory(app);
        const after = [];
        // The first flood takes the web process's heap to the size such floods need; the later
        // ones must not take it further.
        for (let round = 0; round <= ROUNDS; round += 1) {
          const page = await floodFromPage(app);
          assert.equal(page.answered, page.made);
          assert.equal(page.refusedWithMessage, page.made, `accepted: ${page.accepted.slice(0, 5).join(', ')}`);
          // Of the raw calls only those with a numeric id can be answered: each is, with a refusal.
          assert.deepEqual(page.replies, { count: 2001, accepted: 0 });

          await app.browser.switchToFrame(await app.browser.$('#foreign'));
          const frame = await floodFromFrame(app);
          await app.browser.switchToParentFrame();
          assert.deepEqual(frame, { bridge: 'undefined', handler: 'undefined', topBlocked: true });

          assert.deepEqual(await invokeFromPage(app, 'plugin:app|version', {}), VERSION, `after flood ${round + 1}`);
          after.push(await settledMemory(app));
        }

        assert.deepEqual(await environment.notifications(), []);
        assert.deepEqual(await app.profile.openedUrls(), []);
        assert.ok(app.running());

        const [warm, ...later] = after;
        // Private dirty pages are the tree's own, which a leak grows; its PSS also moves as other
        // programs that map the same libraries start and end, whatever the tree itself does.
        const growth = Math.max(...later.map((m) => m.dirtyMiB)) - warm.dirtyMiB;
        const trace = [atStart, ...after]
          .map((m) => `${m.dirtyMiB} (PSS ${m.pssMiB}, web ${m.byName.WebKitWebProcess ?? '?'})`)
          .join(' → ');
        t.diagnostic(`private dirty memory of the tree, MiB, at start and after each flood: ${trace}`);
        assert.ok(growth < GROWTH_BOUND_MIB, `the tree's private dirty memory grew by ${growth.toFixed(1)} MiB after the first flood: ${trace}`);
      },
      { program: testProgramPath },
    ));
});
