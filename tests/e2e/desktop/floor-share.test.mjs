// Floor sharing end to end: the real program shares the round through its panel, and Debian's
// Chromium, phone-sized, follows it at the address the panel shows, reached through 127.0.0.1
// only: the host of the shown address is always replaced before any request is sent.

import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { readFileSync, readdirSync, readlinkSync } from 'node:fs';
import { createRequire } from 'node:module';
import { promisify } from 'node:util';
import { after, before, describe, it } from 'node:test';

import { chromium } from 'playwright-core';
import { prepareZXingModule, readBarcodes } from 'zxing-wasm/reader';

import { CHROMIUM, CHROMIUM_ARGS } from '../web/harness.js';
import { Environment, withApp } from './harness.mjs';

const run = promisify(execFile);

/** Every change must reach the phone within this long. */
const REACH_MS = 1_000;
const PHONE = { width: 390, height: 844 };

// ---------------------------------------------------------------------------
// Who listens: the TCP ports on which the program's processes hold a listening socket.

function socketInodes(pid) {
  const inodes = new Set();
  let fds = [];
  try {
    fds = readdirSync(`/proc/${pid}/fd`);
  } catch {
    return inodes;
  }
  for (const fd of fds) {
    try {
      const match = /^socket:\[(\d+)\]$/.exec(readlinkSync(`/proc/${pid}/fd/${fd}`));
      if (match) inodes.add(match[1]);
    } catch {
      // closed meanwhile
    }
  }
  return inodes;
}

function listeningPorts(app) {
  const inodes = new Set([...app.processTree().keys()].flatMap((pid) => [...socketInodes(pid)]));
  const ports = new Set();
  for (const table of ['/proc/net/tcp', '/proc/net/tcp6']) {
    for (const line of readFileSync(table, 'utf8').split('\n').slice(1)) {
      const fields = line.trim().split(/\s+/);
      // local address, state (0A: listening), inode
      if (fields.length < 10 || fields[3] !== '0A' || !inodes.has(fields[9])) continue;
      ports.add(parseInt(fields[1].split(':')[1], 16));
    }
  }
  return ports;
}

/** The port the harness's automation (the inspector server) listens on, which is none of sharing's business. */
function inspectorPort(app) {
  const environ = readFileSync(`/proc/${app.pid}/environ`, 'utf8').split('\0');
  const address = environ.find((entry) => entry.startsWith('WEBKIT_INSPECTOR_SERVER='));
  return Number(address?.split(':').at(-1));
}

const portsBesidesAutomation = (app) => [...listeningPorts(app)].filter((port) => port !== inspectorPort(app)).sort();

// ---------------------------------------------------------------------------
// The program's side

async function openTimerPage(app) {
  const menu = await app.browser.$('nav[aria-label="メニュー"]');
  await (await menu.$('button*=タイマー')).click();
  await (await app.browser.$('[data-round-label]')).waitForExist({ timeout: 10_000 });
}

async function openPanel(app) {
  await openTimerPage(app);
  const button = await app.browser.$('button[aria-label="フロア共有"]');
  await button.waitForClickable({ timeout: 5_000 });
  await button.click();
  const panel = await app.browser.$('[data-floor-share-panel]');
  await panel.waitForDisplayed({ timeout: 5_000 });
  return panel;
}

async function closePanel(app) {
  await (await app.browser.$('[role="dialog"] button[aria-label="閉じる"]')).click();
  await (await app.browser.$('[data-floor-share-panel]')).waitForExist({ reverse: true, timeout: 5_000 });
}

/** Turns the panel's switch on and waits for the address it then shows. */
async function startSharing(app) {
  await openPanel(app);
  const toggle = await app.browser.$('[data-floor-share-panel] [role="switch"]');
  assert.equal(await toggle.getComputedLabel(), 'フロア共有を開始');
  assert.equal(await toggle.getAttribute('aria-checked'), 'false', 'sharing is off at start');
  await toggle.click();
  const first = await app.browser.$('[data-floor-address]');
  await first.waitForExist({ timeout: 10_000, timeoutMsg: 'the panel showed no address' });
  return first.getText();
}

async function pressButton(app, text) {
  const button = await app.browser.$(`button=${text}`);
  await button.waitForClickable({ timeout: 5_000 });
  await button.click();
}

async function openSidebarPage(app, name, ready) {
  const menu = await app.browser.$('nav[aria-label="メニュー"]');
  await (await menu.$(`button*=${name}`)).click();
  await (await app.browser.$(ready)).waitForExist({ timeout: 10_000 });
}

/**
 * The panel's QR code as the screen shows it, read back by the project's QR reader. The picture is
 * taken from the X server, cut to the element and a margin: the driver's own screenshots never
 * answer while a dialog is open.
 */
async function decodePanelQr(app, environment) {
  const qr = await app.browser.$('[data-floor-qr]');
  await qr.waitForDisplayed({ timeout: 5_000 });
  const window = await app.nativeWindow();
  const rect = await app.browser.execute(() => {
    const { x, y, width, height } = document.querySelector('[data-floor-qr]').getBoundingClientRect();
    return { x, y, width, height };
  });
  const margin = 8;
  const { stdout: png } = await run(
    'ffmpeg',
    [
      ...['-hide_banner', '-loglevel', 'error', '-f', 'x11grab', '-draw_mouse', '0'],
      ...['-video_size', `${Math.round(rect.width) + 2 * margin}x${Math.round(rect.height) + 2 * margin}`],
      ...['-i', `${environment.display}+${Math.round(window.x + rect.x) - margin},${Math.round(window.y + rect.y) - margin}`],
      ...['-frames:v', '1', '-f', 'image2pipe', '-vcodec', 'png', '-'],
    ],
    { encoding: 'buffer', maxBuffer: 16 * 1024 * 1024, timeout: 15_000 },
  );
  const results = await readBarcodes(new Uint8Array(png), { formats: ['QRCode'], tryHarder: true });
  assert.equal(results.length, 1, 'the panel shows one readable QR code');
  return results[0].text;
}

// ---------------------------------------------------------------------------
// The phone's side

/** The address with its host replaced by 127.0.0.1: no test traffic leaves the machine. */
function onLoopback(address) {
  const url = new URL(address);
  url.hostname = '127.0.0.1';
  return url;
}

/**
 * Clicks `button` in the program's window and waits until the phone's page sees the change:
 * `check` runs there and answers false, or `Date.now()` once the change is shown. The time taken
 * runs from the change in the program's page to the phone's page seeing it, both read from the
 * machine's one clock inside the pages, so the driver's round trips do not count. The change is
 * taken to happen when the click reaches the page.
 */
async function clickAndReach(app, button, page, check, what) {
  await app.browser.execute(() => {
    window.__quilletClickedAt = null;
    document.addEventListener('click', () => (window.__quilletClickedAt = Date.now()), { capture: true, once: true });
  });
  await button.click();
  const seen = await page
    .waitForFunction(check, undefined, { timeout: 5_000, polling: 20 })
    .catch((error) => {
      throw new Error(`${what} never reached the phone: ${error.message}`);
    });
  const took = (await seen.jsonValue()) - (await app.browser.execute(() => window.__quilletClickedAt));
  console.log(`${what} reached the phone ${took} ms after it happened`);
  assert.ok(took < REACH_MS, `${what} took ${took} ms to reach the phone`);
}

async function request(url) {
  const response = await fetch(url, { cache: 'no-store' });
  return { status: response.status, body: await response.text() };
}

describe('floor sharing', () => {
  let environment;
  let browser;
  before(async () => {
    environment = await Environment.start();
    const wasm = readFileSync(createRequire(import.meta.url).resolve('zxing-wasm/reader/zxing_reader.wasm'));
    await prepareZXingModule({ overrides: { wasmBinary: wasm.buffer.slice(wasm.byteOffset, wasm.byteOffset + wasm.byteLength) }, fireImmediately: true });
    browser = await chromium.launch({ executablePath: CHROMIUM, headless: true, args: CHROMIUM_ARGS });
  });
  after(async () => {
    await browser?.close();
    await environment?.stop();
  });

  it('serves the round to a phone from the panel’s address, follows every change within a second, and ends with the sharing', () =>
    withApp(environment, null, async (app) => {
      await app.waitForPage();
      await app.skipOnboarding();
      await app.browser.execute(() => localStorage.setItem('quillet:timer-state', JSON.stringify({ round: 3 })));
      await app.browser.refresh();
      await app.waitForPage();
      assert.deepEqual(portsBesidesAutomation(app), [], 'nothing listens before sharing starts');

      const shown = await startSharing(app);
      assert.match(shown, /^http:\/\/[\d.]+:\d+\/floor#t=[0-9a-f]{32}$/);
      assert.equal(await decodePanelQr(app, environment), shown, 'the QR code carries the address shown');
      const address = onLoopback(shown);
      const token = address.hash.slice('#t='.length);
      assert.deepEqual(portsBesidesAutomation(app), [Number(address.port)]);

      const page = await browser.newPage({ viewport: PHONE, deviceScaleFactor: 2, isMobile: true, hasTouch: true });
      const refusedByPolicy = [];
      page.on('console', (message) => {
        if (/Content Security Policy/i.test(message.text())) refusedByPolicy.push(message.text());
      });
      try {
        await page.goto(address.href);
        await page.waitForSelector('[data-floor-status="live"]', { timeout: 10_000 });
        assert.equal(await page.textContent('[data-floor-round]'), 'Round 3');
        assert.equal(await page.textContent('[data-floor-main]'), '25:00');
        assert.deepEqual(await page.$$eval('[data-floor-sub-text]', (subs) => subs.map((sub) => sub.textContent)), ['15:00', '20:00', '22:00']);
        assert.deepEqual(refusedByPolicy, [], 'the floor page asks for nothing its policy refuses');
        await app.browser.waitUntil(async () => (await app.browser.$('[data-floor-clients]').getAttribute('data-floor-clients')) === '1', {
          timeout: 5_000,
          timeoutMsg: 'the panel never counted the phone',
        });
        await closePanel(app);

        // Start: the phone counts, timed from the press like every other change (the press also
        // opens the alert tone's output, which must not hold the round back).
        await clickAndReach(
          app,
          await app.browser.$('button=スタート'),
          page,
          () => document.querySelector('[data-floor-running="true"]') !== null && Date.now(),
          'the start',
        );
        await page.waitForFunction(() => document.querySelector('[data-floor-main]')?.textContent === '24:58', undefined, { timeout: 4_000 });

        // Pause: the phone stands still at the laptop's figure.
        await clickAndReach(app, await app.browser.$('button=ストップ'), page, () => document.querySelector('[data-floor-running="false"]') !== null && Date.now(), 'the pause');
        const paused = await page.textContent('[data-floor-main]');
        const onLaptop = await app.browser.execute(() => document.querySelector('[data-timer-dial="main"] [data-dial-text]')?.textContent);
        assert.equal(paused, onLaptop, 'the phone shows the laptop’s paused figure');
        await new Promise((resolve) => setTimeout(resolve, 1_500));
        assert.equal(await page.textContent('[data-floor-main]'), paused, 'a paused round stands still on the phone');

        // An extension granted in the rulings page.
        await openSidebarPage(app, '裁定記録', '[data-ruling-form]');
        const form = await app.browser.$('[data-ruling-form]');
        await (await form.$('[data-field="round"]')).setValue('3');
        await (await form.$('[data-field="tableNumber"]')).setValue('12');
        await (await form.$('[data-field="hasExtension"]')).click();
        await (await form.$('[data-field="extension"]')).setValue('3');
        await (await form.$('[data-player-field="name"]')).setValue('山田太郎');
        await (await form.$('[data-player-field="penalty"]')).selectByVisibleText('警告');
        await (await form.$('[data-field="classification"]')).selectByVisibleText('1-5 処理忘れ');
        await clickAndReach(app, await form.$('button=保存'), page, () => document.querySelector('[data-floor-extension="12"]') !== null && Date.now(), 'the extension');
        assert.match(await page.textContent('[data-floor-extension="12"]'), /卓12\s*\+3分/);
        assert.doesNotMatch(await page.textContent('body'), /山田太郎|警告|処理忘れ/, 'no player, penalty or ruling text on the phone');

        // A new rota made on the break page.
        await openSidebarPage(app, '休憩管理', '#break-staff-names');
        await (await app.browser.$('#break-staff-names')).setValue('佐藤, 鈴木, 高橋, 田中, 伊藤');
        await clickAndReach(app, await app.browser.$('button=生成'), page, () => document.querySelectorAll('[data-floor-break]').length > 0 && Date.now(), 'the rota');
        const onBreak = await app.browser.execute(() =>
          [...document.querySelectorAll('[data-round-card="3"] button')].map((button) => button.textContent.trim()),
        );
        assert.deepEqual(await page.$$eval('[data-floor-break]', (names) => names.map((name) => name.textContent)), onBreak);

        // A wrong token gets nothing, on either endpoint.
        for (const path of ['/floor/snapshot', '/floor/live']) {
          const wrong = await request(`http://127.0.0.1:${address.port}${path}?t=${'0'.repeat(32)}`);
          assert.deepEqual(wrong, { status: 403, body: '' }, path);
        }
        const right = await request(`http://127.0.0.1:${address.port}/floor/snapshot?t=${token}`);
        assert.equal(right.status, 200);
        assert.equal(JSON.parse(right.body).snapshot.round, 3);

        // Stop: the phone's page ends, and the port is closed.
        await openPanel(app);
        await pressButton(app, '共有を停止');
        await page.waitForSelector('[data-floor-status="ended"]', { timeout: 5_000 });
        assert.equal(await page.textContent('[data-floor-status]'), '共有が終了しました');
        await app.browser.waitUntil(async () => portsBesidesAutomation(app).length === 0, {
          timeout: 5_000,
          timeoutMsg: 'a port stayed open after sharing stopped',
        });
        await closePanel(app);

        // Sharing again makes a new address: the old token no longer works.
        const again = onLoopback(await startSharing(app));
        const newToken = again.hash.slice('#t='.length);
        assert.notEqual(newToken, token);
        const old = await request(`http://127.0.0.1:${again.port}/floor/snapshot?t=${token}`);
        assert.deepEqual(old, { status: 403, body: '' }, 'the old token is refused');
        assert.equal((await request(`http://127.0.0.1:${again.port}/floor/snapshot?t=${newToken}`)).status, 200);
        await pressButton(app, '共有を停止');
        await app.browser.waitUntil(async () => portsBesidesAutomation(app).length === 0, {
          timeout: 5_000,
          timeoutMsg: 'a port stayed open after sharing stopped again',
        });
      } finally {
        await page.close();
      }
    }));
});
