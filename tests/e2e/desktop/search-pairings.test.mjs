import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { createServer } from 'node:http';
import { after, before, describe, it } from 'node:test';

import { Environment, appOrigin, testFrameOrigin, testProgramPath, withApp } from './harness.mjs';

// The test build shows the card-database frames from this stand-in site. Every page it serves
// offers a link that opens a new window and a button that calls window.open.
const standInPage = `<!doctype html><meta charset="utf-8"><title>stand-in</title>
<a id="popup-link" href="${testFrameOrigin}/card/from-link" target="_blank">カード詳細</a>
<button id="popup-script" onclick="window.open('${testFrameOrigin}/card/from-script')">別窓</button>`;

const CAMERA_ERROR = 'カメラにアクセスできませんでした。カメラの権限を確認してください。';
const HTTPS_ERROR = 'https:// で始まる有効なURLを入力してください。';
const REFUSED_ADDRESSES = JSON.parse(await readFile(new URL('../../fixtures/pairings/refused-addresses.json', import.meta.url), 'utf8'));

describe('search and pairings in the program', () => {
  let environment;
  let server;
  const requested = [];

  before(async () => {
    environment = await Environment.start();
    server = createServer((request, response) => {
      requested.push(request.url);
      response.writeHead(200, { 'content-type': 'text/html; charset=utf-8' });
      response.end(standInPage);
    });
    await new Promise((resolve) => server.listen(Number(new URL(testFrameOrigin).port), '127.0.0.1', resolve));
  });

  after(async () => {
    server?.close();
    await environment?.stop();
  });

  async function openPage(app, page) {
    await app.waitForPage();
    await app.skipOnboarding();
    const url = `${appOrigin}/app?page=${page}`;
    await app.browser.url(url);
    await app.waitForPage(url);
  }

  async function search(app, keyword) {
    const field = await app.browser.$('input[type="search"]');
    await field.waitForDisplayed({ timeout: 10_000 });
    await field.setValue(keyword);
    await app.browser.keys('Enter');
  }

  const frameSources = (app) =>
    app.browser.execute(() => [...document.querySelectorAll('iframe[data-search-frame]')].map((frame) => frame.src));

  it('shows both searches from the card-database site, with the keyword in their addresses', () =>
    withApp(
      environment,
      null,
      async (app) => {
        await openPage(app, 'card-search');
        requested.length = 0;
        await search(app, 'ピカチュウ ex');
        const encoded = '%E3%83%94%E3%82%AB%E3%83%81%E3%83%A5%E3%82%A6%20ex';
        const card = `/card-search/index.php?keyword=${encoded}&se_ta=&regulation_sidebar_form=XY&pg=&illust=&sm_and_keyword=true`;
        const faq = `/rules/faq/search.php?freeword=${encoded}&regulation_faq_main_item1=XY`;
        await app.browser.waitUntil(() => requested.includes(card) && requested.includes(faq), {
          timeout: 10_000,
          timeoutMsg: `the frames did not load both searches: ${JSON.stringify(requested)}`,
        });
        assert.deepEqual(await frameSources(app), [
          `${testFrameOrigin}${card}#SearchResultListArea`,
          `${testFrameOrigin}${faq}#:~:text=%E6%A4%9C%E7%B4%A2%E6%9D%A1%E4%BB%B6`,
        ]);
      },
      { program: testProgramPath },
    ));

  it('sends a window a frame opens to the default browser, and opens no second window', () =>
    withApp(
      environment,
      null,
      async (app) => {
        await openPage(app, 'card-search');
        await search(app, 'リザードン');
        const frame = await app.browser.$('iframe[data-search-frame="card-search"]');
        await app.browser.waitUntil(async () => (await frame.getAttribute('src')).includes('keyword=%E3%83%AA'));
        await app.browser.switchToFrame(frame);
        const link = await app.browser.$('#popup-link');
        await link.waitForDisplayed({ timeout: 10_000 });
        await link.click();
        await app.browser.waitUntil(async () => (await app.profile.openedUrls()).length >= 1, {
          timeout: 10_000,
          timeoutMsg: 'the link that opens a window did not reach the default handler',
        });
        await (await app.browser.$('#popup-script')).click();
        await app.browser.waitUntil(async () => (await app.profile.openedUrls()).length >= 2, {
          timeout: 10_000,
          timeoutMsg: 'window.open did not reach the default handler',
        });
        await app.browser.switchToParentFrame();
        assert.deepEqual(await app.profile.openedUrls(), [
          `${testFrameOrigin}/card/from-link`,
          `${testFrameOrigin}/card/from-script`,
        ]);
        assert.deepEqual(await app.browser.getWindowHandles(), [await app.browser.getWindowHandle()]);
        assert.equal(await app.browser.getUrl(), `${appOrigin}/app?page=card-search`);
      },
      { program: testProgramPath },
    ));

  it('gives the card-database frames neither the bridge nor the camera', () =>
    withApp(
      environment,
      null,
      async (app) => {
        await openPage(app, 'card-search');
        await environment.clearNotifications();
        for (const name of ['card-search', 'faq']) {
          const frame = await app.browser.$(`iframe[data-search-frame="${name}"]`);
          await frame.waitForExist({ timeout: 10_000 });
          await app.browser.switchToFrame(frame);
          await (await app.browser.$('#popup-link')).waitForExist({ timeout: 10_000 });
          const inside = await app.browser.executeAsync((done) => {
            const seen = {
              origin: location.origin,
              bridge: typeof window.__QUILLET__,
              handler: typeof window.webkit?.messageHandlers?.quillet,
            };
            document.dispatchEvent(
              new CustomEvent('quillet:invoke', {
                detail: JSON.stringify({ id: 1, cmd: 'plugin:opener|open_url', args: { url: 'https://evil.example/' } }),
              }),
            );
            const camera = navigator.mediaDevices?.getUserMedia
              ? navigator.mediaDevices.getUserMedia({ video: true }).then(
                  (stream) => {
                    stream.getTracks().forEach((track) => track.stop());
                    return 'granted';
                  },
                  (error) => `refused: ${error.name}`,
                )
              : Promise.resolve('refused: no mediaDevices');
            camera.then((answer) => setTimeout(() => done({ ...seen, camera: answer }), 500));
          });
          await app.browser.switchToParentFrame();
          assert.equal(inside.origin, testFrameOrigin, name);
          assert.equal(inside.bridge, 'undefined', name);
          assert.equal(inside.handler, 'undefined', name);
          assert.match(inside.camera, /^refused/, name);
        }
        assert.deepEqual(await app.profile.openedUrls(), []);
      },
      { program: testProgramPath },
    ));

  it('shows the camera message on a machine without a camera, and the address can still be typed', () =>
    withApp(environment, null, async (app) => {
      await openPage(app, 'matching');
      const scan = await app.browser.$('button[aria-label="QRスキャン"]');
      await scan.waitForDisplayed({ timeout: 10_000 });
      await scan.click();
      const error = await app.browser.$('[data-matching-error]');
      await error.waitForDisplayed({ timeout: 15_000 });
      assert.equal(await error.getText(), CAMERA_ERROR);
      assert.equal(await app.browser.execute(() => document.querySelector('[data-matching-view]')?.dataset.matchingView), 'input');

      await (await app.browser.$('input[type="url"]')).setValue('  https://pairings.example/round/2  ');
      await app.browser.keys('Enter');
      const saved = await app.browser.$('[data-saved-url]');
      await saved.waitForDisplayed({ timeout: 10_000 });
      assert.equal(await saved.getText(), 'https://pairings.example/round/2');
      assert.equal(
        await app.browser.execute(() => localStorage.getItem('quillet:matching-url')),
        'https://pairings.example/round/2',
      );
      assert.equal(await app.browser.$('[data-matching-error]').isExisting(), false);

      await (await app.browser.$('button[aria-label="対戦表を開く"]')).click();
      await app.browser.waitUntil(async () => (await app.profile.openedUrls()).length > 0, { timeout: 10_000 });
      assert.deepEqual(await app.profile.openedUrls(), ['https://pairings.example/round/2']);
    }));

  it("refuses every text that is no https address with the page's own message, storing nothing", () =>
    withApp(environment, null, async (app) => {
      await openPage(app, 'matching');
      for (const text of REFUSED_ADDRESSES) {
        await app.browser.refresh();
        const field = await app.browser.$('input[type="url"]');
        await field.waitForDisplayed({ timeout: 10_000 });
        await field.setValue(text);
        await (await app.browser.$('button[aria-label="読み込み"]')).click();
        const error = await app.browser.$('[data-matching-error]');
        await error.waitForDisplayed({ timeout: 5_000, timeoutMsg: `no message for ${JSON.stringify(text)}` });
        assert.equal(await error.getText(), HTTPS_ERROR, text);
        assert.deepEqual(
          await app.browser.execute(() => [
            document.querySelector('[data-matching-view]')?.dataset.matchingView,
            localStorage.getItem('quillet:matching-url'),
          ]),
          ['input', null],
          text,
        );
      }
    }));
});
