import assert from 'node:assert/strict';
import { execFile, spawn } from 'node:child_process';
import { createServer } from 'node:http';
import { after, before, describe, it } from 'node:test';
import { promisify } from 'node:util';

import { Environment, invokeFromPage, testFrameOrigin, testProgramPath, withApp } from './harness.mjs';

const execFileP = promisify(execFile);

const invoke = invokeFromPage;

describe('the guarded bridge', () => {
  let environment;
  before(async () => {
    environment = await Environment.start();
  });
  after(() => environment?.stop());

  it('answers granted commands and refuses the rest with their messages', () =>
    withApp(environment, null, async (app) => {
      await app.waitForPage();
      const cases = [
        ['plugin:app|version', {}, ['ok', '2026.9.6']],
        ['plugin:window-state|filename', {}, ['ok', '.window-state.json']],
        ['plugin:window|set_title', { title: 'x' }, ['error', 'Command plugin:window|set_title not allowed by ACL']],
        ['plugin:shell|execute', {}, ['error', 'plugin shell not found']],
        ['notify', {}, ['error', 'Command notify not found']],
        ['plugin:opener|open_url', { url: 'file:///etc/passwd' }, ['error', 'Not allowed to open url file:///etc/passwd']],
        ['plugin:opener|open_url', { url: 'javascript:alert(1)' }, ['error', 'Not allowed to open url javascript:alert(1)']],
        ['plugin:opener|open_url', { url: '/app' }, ['error', 'Not allowed to open url /app']],
        ['plugin:resources|close', { rid: 99 }, ['error', 'no resource 99']],
        ['plugin:updater|check', {}, ['error', 'self-update is not available in this build']],
      ];
      for (const [command, args, expected] of cases) {
        assert.deepEqual(await invoke(app, command, args), expected, command);
      }
      assert.deepEqual(await app.profile.openedUrls(), []);
    }));

  it('fails malformed calls one by one and goes on', () =>
    withApp(environment, null, async (app) => {
      await app.waitForPage();
      const huge = await invoke(app, 'plugin:notification|notify', {
        options: { title: 'x', body: 'y'.repeat(2 * 1024 * 1024) },
      });
      assert.deepEqual(huge, ['error', 'bridge message too large']);
      assert.deepEqual(await invoke(app, 'plugin:notification|notify', { options: 'text' }), [
        'error',
        'notify needs options',
      ]);
      assert.deepEqual(await invoke(app, 'plugin:process|exit', { code: 'soon' }), [
        'error',
        'exit code must be a whole number',
      ]);
      // A page script cannot speak to the native side without the run key.
      const forged = await app.browser.executeAsync((done) => {
        const handler = window.webkit?.messageHandlers?.quillet;
        done(handler ? 'reachable' : 'unreachable');
      });
      assert.equal(forged, 'unreachable');
      assert.deepEqual(await invoke(app, 'plugin:app|version', {}), ['ok', '2026.9.6']);
    }));

  it("hands a channel's numbered messages on in order, each once, and nothing past its end", () =>
    withApp(environment, null, async (app) => {
      await app.waitForPage();
      // Each arrival is [index, message] or [index, 'END']; beside it, what that arrival lets through.
      const cases = [
        { name: 'in order, then the end marker', arrivals: [[0, 'a'], [1, 'b'], [2, 'END'], [2, 'late']], delivered: [['a'], ['b'], [], []] },
        { name: 'index 2 before index 1 waits for it', arrivals: [[0, 'a'], [2, 'c'], [1, 'b']], delivered: [['a'], [], ['b', 'c']] },
        { name: 'nothing until index 0 arrives', arrivals: [[2, 'c'], [1, 'b'], [0, 'a']], delivered: [[], [], ['a', 'b', 'c']] },
        {
          name: 'a repeated index is ignored, delivered or waiting',
          arrivals: [[0, 'a'], [0, 'again'], [2, 'c'], [2, 'other c'], [1, 'b']],
          delivered: [['a'], [], [], [], ['b', 'c']],
        },
        {
          name: 'an early end marker closes only once everything before it is out',
          arrivals: [[3, 'END'], [2, 'c'], [0, 'a'], [1, 'b'], [3, 'late']],
          delivered: [[], [], ['a'], ['b', 'c'], []],
        },
        {
          name: 'messages at or past the end marker are dropped',
          arrivals: [[4, 'e'], [2, 'c'], [2, 'END'], [0, 'a'], [1, 'b']],
          delivered: [[], [], [], ['a'], ['b']],
        },
        { name: 'a second end marker is ignored', arrivals: [[1, 'END'], [3, 'END'], [0, 'a'], [1, 'b']], delivered: [[], [], ['a'], []] },
        { name: 'an end marker at 0 closes a channel that never had a message', arrivals: [[0, 'END'], [0, 'a']], delivered: [[], []] },
        {
          name: 'indexes that are not whole numbers are ignored',
          arrivals: [[-1, 'x'], [0.5, 'y'], ['0', 'z'], [null, 'END'], [0, 'a']],
          delivered: [[], [], [], [], ['a']],
        },
      ];
      const delivered = await app.browser.execute(
        (all) =>
          all.map((arrivals) => {
            let received = [];
            const channel = new window.__QUILLET__.Channel((message) => received.push(message));
            const id = channel.toJSON().__channel__;
            return arrivals.map(([index, message]) => {
              received = [];
              const item = message === 'END' ? { id, index, end: true } : { id, index, message };
              document.dispatchEvent(new CustomEvent('quillet:channel', { detail: JSON.stringify(item) }));
              return received;
            });
          }),
        cases.map((c) => c.arrivals),
      );
      for (const [i, c] of cases.entries()) assert.deepEqual(delivered[i], c.delivered, c.name);
    }));

  it('fails notify with a message when there is no notification service, and the page goes on', async () => {
    // A session bus of its own, with nobody owning the notification service on it.
    const bus = spawn('dbus-daemon', ['--session', '--nofork', '--print-address=1'], { stdio: ['ignore', 'pipe', 'inherit'] });
    const address = await new Promise((resolve, reject) => {
      bus.stdout.once('data', (chunk) => resolve(String(chunk).trim()));
      bus.once('exit', (code) => reject(new Error(`dbus-daemon ended with ${code}`)));
    });
    try {
      await withApp(
      environment,
      null,
      async (app) => {
        await app.waitForPage();
        const [outcome, message] = await invoke(app, 'plugin:notification|notify', { options: { title: 'Quillet' } });
        assert.equal(outcome, 'error');
        assert.match(message, /notification/);
        const errorEvent = await app.browser.executeAsync((done) => {
          const n = new Notification('Quillet', { body: 'x' });
          n.onerror = () => done('error event');
          setTimeout(() => done('no event'), 5000);
        });
        assert.equal(errorEvent, 'error event');
        assert.deepEqual(await invoke(app, 'plugin:app|version', {}), ['ok', '2026.9.6']);
      },
      { env: { DBUS_SESSION_BUS_ADDRESS: address } },
      );
    } finally {
      bus.kill('SIGTERM');
    }
  });

  it('keeps the window on the app: a page load elsewhere goes to the default handler instead', () =>
    withApp(environment, null, async (app) => {
      await app.waitForPage();
      await app.browser.execute(() => {
        window.stillHere = true;
        setTimeout(() => {
          location.href = 'https://example.com/same-window';
        }, 50);
      });
      await app.browser.waitUntil(async () => (await app.profile.openedUrls()).length > 0, {
        timeout: 10_000,
        timeoutMsg: 'the default handler was not asked to open the address',
      });
      assert.deepEqual(await app.profile.openedUrls(), ['https://example.com/same-window']);
      assert.equal(await app.browser.execute(() => window.stillHere === true && location.href), 'quillet://localhost/app');
    }));

  it('gives frames no bridge: neither another origin nor a nested page of its own', async () => {
    const server = createServer((request, response) => {
      response.writeHead(200, { 'content-type': 'text/html; charset=utf-8' });
      response.end('<!doctype html><title>frame</title><p id="inside">inside</p>');
    });
    const frameUrl = `${testFrameOrigin}/frame`;
    await new Promise((resolve) => server.listen(Number(new URL(testFrameOrigin).port), '127.0.0.1', resolve));
    try {
      await withApp(
        environment,
        null,
        async (app) => {
          await app.waitForPage();
          await environment.clearNotifications();
          await app.browser.executeAsync((url, done) => {
            const frame = document.createElement('iframe');
            frame.id = 'foreign';
            frame.src = url;
            frame.onload = () => done();
            document.body.append(frame);
          }, frameUrl);
          await app.browser.switchToFrame(await app.browser.$('#foreign'));
          const inside = await app.browser.executeAsync((done) => {
            const seen = {
              origin: location.origin,
              bridge: typeof window.__QUILLET__,
              handler: typeof window.webkit?.messageHandlers?.quillet,
            };
            // What a hostile frame would try: the events the bridge listens to, and the page's notification.
            document.dispatchEvent(
              new CustomEvent('quillet:invoke', {
                detail: JSON.stringify({ id: 1, cmd: 'plugin:opener|open_url', args: { url: 'https://evil.example/' } }),
              }),
            );
            try {
              new Notification('from frame', { body: 'x' });
            } catch (_) {}
            setTimeout(() => done(seen), 1000);
          });
          await app.browser.switchToParentFrame();
          assert.equal(inside.origin, new URL(frameUrl).origin);
          assert.equal(inside.bridge, 'undefined');
          assert.equal(inside.handler, 'undefined');
          assert.deepEqual(await environment.notifications(), []);
          assert.deepEqual(await app.profile.openedUrls(), []);

          const nested = await app.browser.executeAsync((done) => {
            const frame = document.createElement('iframe');
            frame.srcdoc = '<p>nested</p>';
            frame.onload = () => done(typeof frame.contentWindow.__QUILLET__);
            document.body.append(frame);
          });
          assert.equal(nested, 'undefined');
        },
        { program: testProgramPath },
      );
    } finally {
      server.close();
    }
  });

  it('exits with the status it is given', () =>
    withApp(environment, null, async (app) => {
      await app.waitForPage();
      await app.browser.execute(() => {
        // After this script has answered: the program goes away with its page.
        setTimeout(() => window.__QUILLET__.invoke('plugin:process|exit', { code: 3 }), 100);
      });
      const exit = await app.waitForExit();
      assert.deepEqual(exit, { code: 3, signal: null });
    }));

  it('restarts: this instance ends in order and a fresh one opens the window', () =>
    withApp(environment, null, async (app) => {
      await app.waitForPage();
      await app.browser.execute(() => {
        setTimeout(() => window.__QUILLET__.invoke('plugin:process|restart', {}), 100);
      });
      const exit = await app.waitForExit();
      assert.deepEqual(exit, { code: 0, signal: null });
      const state = await app.profile.readWindowState();
      assert.equal(state.main.width, 1280);
      // The new instance's window: the X server may hand it the old window's id, so tell them apart by process.
      const deadline = Date.now() + 10_000;
      let pid = 0;
      while (Date.now() < deadline && !(pid > 0 && pid !== app.pid)) {
        const window = await app.nativeWindow().catch(() => null);
        if (window) {
          const { stdout } = await execFileP('xprop', ['-display', environment.display, '-id', window.id, '_NET_WM_PID']);
          pid = Number(/= (\d+)/.exec(stdout)?.[1] ?? 0);
        }
      }
      assert.ok(pid > 0 && pid !== app.pid, `no window of a new instance (pid ${pid})`);
      process.kill(pid, 'SIGTERM');
    }));
});
