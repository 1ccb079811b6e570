// The search page's frames and layouts, and the pairings page scanning real QR codes through
// Chromium's fake camera (a video made with qrencode and ffmpeg), under a desktop-like policy.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtemp, readFile, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { openPage, seedStorage, startSite } from './harness.js';

const settings = JSON.parse(await readFile(new URL('../../../config/settings.json', import.meta.url), 'utf8'));
const CARD_ORIGIN = settings.cardDatabaseOrigin;
const DONE = { 'quillet-onboarding-completed': '1' };
const HTTPS_ERROR = 'https:// で始まる有効なURLを入力してください。';
/** @type {string[]} */
const REFUSED_ADDRESSES = JSON.parse(await readFile(new URL('../../fixtures/pairings/refused-addresses.json', import.meta.url), 'utf8'));

/** @param {import('playwright-core').BrowserContext} context */
async function standInCardSite(context) {
	await context.route(`${CARD_ORIGIN}/**`, (route) =>
		route.fulfill({ contentType: 'text/html; charset=utf-8', body: '<!doctype html><title>stand-in</title><p>results</p>' })
	);
}

describe('the search page', () => {
	/** @type {Awaited<ReturnType<typeof startSite>>} */
	let site;
	before(async () => {
		site = await startSite();
		await standInCardSite(site.context);
	});
	after(async () => {
		await site?.stop();
	});

	/** @param {{ width: number, height: number }} size @param {Record<string, string>} [stored] */
	async function searchPage(size, stored = DONE) {
		const { page, errors } = await openPage(site.context);
		await page.setViewportSize(size);
		await seedStorage(page, stored);
		await page.goto(`${site.origin}/app?page=card-search`, { waitUntil: 'networkidle' });
		return { page, errors };
	}

	/** @param {import('playwright-core').Page} page */
	const frames = (page) =>
		page.locator('iframe[data-search-frame]').evaluateAll((list) =>
			list.map((frame) => ({
				title: frame.getAttribute('title'),
				src: frame.getAttribute('src'),
				sandbox: frame.getAttribute('sandbox'),
				loading: frame.getAttribute('loading')
			}))
		);

	it('searches both sites at once, side by side, with the keyword percent-encoded', async () => {
		const { page, errors } = await searchPage({ width: 1280, height: 900 });
		const cover = page.locator('[data-search-cover]');
		await cover.getByText('「カード」と「Q&A」を同時に検索できます。').waitFor();
		assert.equal(await page.getByRole('tab').count(), 0);
		// The arrow bounces towards the bar a few times, then rests: nothing on the idle page moves for ever.
		const ends = await page.evaluate(() => document.getAnimations().map((a) => Number(a.effect?.getComputedTiming().endTime)));
		assert.ok(ends.length > 0 && ends.every((end) => Number.isFinite(end) && end <= 5_000), JSON.stringify(ends));

		await page.getByPlaceholder('カード名やテキストで検索...').fill('  ピカチュウ ex ');
		await page.keyboard.press('Enter');
		await cover.waitFor({ state: 'detached' });
		const encoded = '%E3%83%94%E3%82%AB%E3%83%81%E3%83%A5%E3%82%A6%20ex';
		const sandbox = 'allow-scripts allow-same-origin allow-forms allow-popups allow-popups-to-escape-sandbox';
		assert.deepEqual(await frames(page), [
			{
				title: 'カード検索',
				src: `${CARD_ORIGIN}/card-search/index.php?keyword=${encoded}&se_ta=&regulation_sidebar_form=XY&pg=&illust=&sm_and_keyword=true#SearchResultListArea`,
				sandbox,
				loading: 'lazy'
			},
			{
				title: 'Q&A検索',
				src: `${CARD_ORIGIN}/rules/faq/search.php?freeword=${encoded}&regulation_faq_main_item1=XY#:~:text=%E6%A4%9C%E7%B4%A2%E6%9D%A1%E4%BB%B6`,
				sandbox,
				loading: 'lazy'
			}
		]);
		// Card search on the left, each half the width.
		const [left, right] = await page.locator('iframe[data-search-frame]').evaluateAll((list) =>
			list.map((frame) => frame.getBoundingClientRect().toJSON())
		);
		assert.ok(left.x < right.x && Math.abs(left.width - right.width) < 2);
		// The bar stands above the results.
		const bar = await page.getByRole('search').boundingBox();
		assert.ok(bar && bar.y < left.y);
		assert.deepEqual(JSON.parse((await page.evaluate(() => localStorage.getItem('pellwick:card-search-state'))) ?? ''), {
			keyword: 'ピカチュウ ex',
			activeTab: 'card-search'
		});

		// Spaces only: the cover comes back over the empty searches.
		await page.getByPlaceholder('カード名やテキストで検索...').fill('\u3000 ');
		await page.getByRole('button', { name: '検索', exact: true }).click();
		await cover.waitFor();
		assert.match((await frames(page))[0]?.src ?? '', /keyword=&se_ta=/);
		assert.deepEqual(errors, []);
	});

	it('switches between the two results with tabs on a narrow window, and keeps the tab', async () => {
		const { page, errors } = await searchPage({ width: 700, height: 900 }, { ...DONE, 'pellwick:card-search-state': '{"keyword":"ナンジャモ","activeTab":"card-search"}' });
		const tabs = page.getByRole('tab');
		assert.deepEqual(await tabs.allInnerTexts(), ['カード検索', 'Q&A検索']);
		assert.deepEqual((await frames(page)).map((frame) => frame.title), ['カード検索']);
		assert.equal(await page.locator('[data-search-cover]').count(), 0);
		// The bar stands below the results.
		const bar = await page.getByRole('search').boundingBox();
		const frame = await page.locator('iframe[data-search-frame]').boundingBox();
		assert.ok(bar && frame && bar.y > frame.y + frame.height - 1);

		await page.getByRole('tab', { name: 'カード検索' }).focus();
		await page.keyboard.press('ArrowRight');
		assert.deepEqual((await frames(page)).map((f) => f.title), ['Q&A検索']);
		assert.equal(await page.evaluate(() => document.activeElement?.textContent?.trim()), 'Q&A検索');
		assert.equal(await page.getByRole('tab', { name: 'Q&A検索' }).getAttribute('aria-selected'), 'true');
		assert.equal(await page.getByRole('tab', { name: 'カード検索' }).getAttribute('tabindex'), '-1');
		await page.keyboard.press('ArrowLeft');
		assert.deepEqual((await frames(page)).map((f) => f.title), ['カード検索']);
		await page.getByRole('tab', { name: 'Q&A検索' }).click();

		// Leaving and coming back: the Q&A tab with the last keyword.
		await page.goto(`${site.origin}/app?page=timer`, { waitUntil: 'networkidle' });
		await page.goto(`${site.origin}/app?page=card-search`, { waitUntil: 'networkidle' });
		assert.deepEqual((await frames(page)).map((f) => f.title), ['Q&A検索']);
		assert.match((await frames(page))[0]?.src ?? '', /freeword=%E3%83%8A/);
		assert.equal(await page.getByPlaceholder('カード名やテキストで検索...').inputValue(), 'ナンジャモ');
		assert.deepEqual(errors, []);
	});

	it('shows both frames and no tabs on a landscape window 900 px wide', async () => {
		const { page } = await searchPage({ width: 900, height: 700 });
		assert.equal(await page.getByRole('tab').count(), 0);
		assert.deepEqual((await frames(page)).map((f) => f.title), ['カード検索', 'Q&A検索']);
		// The cover's arrow points up at the bar.
		assert.equal(await page.locator('[data-search-cover] svg').count(), 1);
		await page.setViewportSize({ width: 700, height: 900 });
		await page.getByRole('tab').first().waitFor();
		assert.deepEqual((await frames(page)).map((f) => f.title), ['カード検索']);
	});
});

describe('typing a pairings address', () => {
	/** @type {Awaited<ReturnType<typeof startSite>>} */
	let site;
	before(async () => {
		site = await startSite();
	});
	after(async () => {
		await site?.stop();
	});

	it("refuses every text that is no https address with the page's own message, storing nothing", async () => {
		const { page, errors } = await openPage(site.context);
		await seedStorage(page, DONE);
		for (const text of REFUSED_ADDRESSES) {
			await page.goto(`${site.origin}/app?page=matching`, { waitUntil: 'networkidle' });
			await page.getByPlaceholder('URLを入力...').fill(text);
			await page.getByRole('button', { name: '読み込み' }).click();
			const error = page.locator('[data-matching-error]');
			await error.waitFor({ timeout: 5_000 }).catch(() => {
				throw new Error(`no message for ${JSON.stringify(text)}`);
			});
			assert.equal(await error.innerText(), HTTPS_ERROR, text);
			assert.equal(await page.locator('[data-matching-view]').getAttribute('data-matching-view'), 'input', text);
			assert.equal(await page.getByPlaceholder('URLを入力...').inputValue(), text);
			assert.equal(await page.evaluate(() => localStorage.getItem('quillet:matching-url')), null, text);
		}
		assert.deepEqual(errors, []);
	});
});

/**
 * A y4m video of one QR code for Chromium's fake camera, made the way a poster would be
 * photographed: the code small in the middle of a white 640×480 picture.
 * @param {string} folder @param {string} text
 */
function qrVideo(folder, text) {
	const png = join(folder, 'code.png');
	const video = join(folder, 'code.y4m');
	execFileSync('qrencode', ['-o', png, '-s', '6', '-m', '2', text]);
	execFileSync('ffmpeg', [
		'-loglevel', 'error', '-y', '-loop', '1', '-i', png, '-t', '1', '-r', '10',
		'-vf', 'pad=640:480:(ow-iw)/2:(oh-ih)/2:white,format=yuv420p',
		video
	]);
	return video;
}

describe('scanning a pairings code with the camera', () => {
	/** @type {string} */
	let folder;
	before(async () => {
		folder = await mkdtemp(join(tmpdir(), 'quillet-qr-'));
	});
	after(async () => {
		await rm(folder, { recursive: true, force: true });
	});

	/** @param {string} text @param {Record<string, string>} stored */
	async function scan(text, stored) {
		const video = qrVideo(await mkdtemp(join(folder, 'v-')), text);
		const site = await startSite({
			policy: { connect: [], frames: [CARD_ORIGIN] },
			args: ['--use-fake-device-for-media-stream', `--use-file-for-fake-video-capture=${video}`, '--use-fake-ui-for-media-stream']
		});
		const { page, errors } = await openPage(site.context);
		/** @type {string[]} */
		const requested = [];
		page.on('request', (request) => requested.push(request.url()));
		await page.setViewportSize({ width: 1280, height: 900 });
		await seedStorage(page, { ...DONE, ...stored });
		await page.goto(`${site.origin}/app?page=matching`, { waitUntil: 'networkidle' });
		const beforeScan = requested.length;
		await page.getByRole('button', { name: 'QRスキャン' }).click();
		await page.getByText('QRコードをカメラに映してください').waitFor();
		await page.locator('[data-matching-view="ready"]').waitFor({ timeout: 20_000 });
		return { site, page, errors, requested, beforeScan };
	}

	it('stores a scanned https address, loading the decoder from the site itself', async () => {
		const { site, page, errors, requested, beforeScan } = await scan('https://pairings.example/event/7?r=3', {
			'quillet:matching-url': 'https://old.example/'
		});
		try {
			await page.locator('[data-saved-url]', { hasText: 'https://pairings.example/event/7?r=3' }).waitFor();
			assert.equal(await page.evaluate(() => localStorage.getItem('quillet:matching-url')), 'https://pairings.example/event/7?r=3');
			assert.equal(await page.locator('[data-matching-error]').count(), 0);
			const scanRequests = requested.slice(beforeScan);
			assert.ok(scanRequests.some((url) => url.endsWith('.wasm')), 'the decoder was loaded when the scan started');
			assert.ok(!requested.slice(0, beforeScan).some((url) => url.endsWith('.wasm')), 'the decoder was loaded before any scan');
			assert.deepEqual(requested.filter((url) => new URL(url).origin !== site.origin), []);
			assert.deepEqual(errors, []);
		} finally {
			await site.stop();
		}
	});

	it('refuses a scanned code of plain text and keeps the old address', async () => {
		const { site, page, errors } = await scan('Table 12', { 'quillet:matching-url': 'https://old.example/' });
		try {
			assert.equal(await page.locator('[data-matching-error]').innerText(), HTTPS_ERROR);
			assert.equal(await page.locator('[data-saved-url]').innerText(), 'https://old.example/');
			assert.equal(await page.evaluate(() => localStorage.getItem('quillet:matching-url')), 'https://old.example/');
			assert.deepEqual(errors, []);
		} finally {
			await site.stop();
		}
	});
});
