// The download hub and the platform download pages in Chromium: the visitor's device picked
// from its user agent, the release manifest read (or missing), the automatic start and its
// opt-out; and the accessibility of every page of the site. Pages run without the worker, so
// that the test's routes see every request.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { actAsDevice, openPage, seedStorage, seriousFindings, startSite } from './harness.js';

/** @type {Awaited<ReturnType<typeof startSite>>} */
let site;

before(async () => {
	site = await startSite({ serviceWorkers: 'block' });
});

after(async () => {
	await site?.stop();
});

const DEVICES = {
	iphone: {
		userAgent:
			'Mozilla/5.0 (iPhone; CPU iPhone OS 17_5 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.5 Mobile/15E148 Safari/604.1',
		maxTouchPoints: 5
	},
	ipadAsMac: {
		userAgent: 'Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.5 Safari/605.1.15',
		maxTouchPoints: 5
	},
	mac: {
		userAgent: 'Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.5 Safari/605.1.15',
		maxTouchPoints: 0
	},
	android: {
		userAgent:
			'Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/126.0.0.0 Mobile Safari/537.36',
		maxTouchPoints: 5
	},
	windows: {
		userAgent: 'Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/126.0.0.0 Safari/537.36',
		maxTouchPoints: 0
	},
	linux: {
		userAgent: 'Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/126.0.0.0 Safari/537.36',
		maxTouchPoints: 0
	},
	chromeOs: {
		userAgent: 'Mozilla/5.0 (X11; CrOS x86_64 14541.0.0) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/126.0.0.0 Safari/537.36',
		maxTouchPoints: 0
	}
};

const MANIFEST = {
	version: '2026.9.6',
	tag: 'v2026.9.6',
	publishedAt: '2026-09-05T12:00:00',
	files: {
		android: { name: 'Quillet-2026.9.6-android.apk', url: '/files/Quillet-2026.9.6-android.apk', size: 25_800_000, sha256: 'a'.repeat(64) },
		macos: { name: 'Quillet_2026.9.6_universal.dmg', url: '/files/Quillet_2026.9.6_universal.dmg', size: 300_000, sha256: 'b'.repeat(64) },
		linux: { name: 'quillet_2026.9.6_amd64.deb', url: '/files/quillet_2026.9.6_amd64.deb', size: 100, sha256: 'c'.repeat(64) }
		// No Windows entry: that page falls back.
	}
};

/**
 * Opens a path as `device`, with the release manifest answered by `manifest` (an object, a text
 * that is not JSON, or none for a missing file); file downloads are recorded, not served.
 * @param {string} path
 * @param {{ device?: keyof typeof DEVICES, manifest?: object | string | null }} [options]
 */
async function visit(path, { device = 'linux', manifest = null } = {}) {
	const { page, errors } = await openPage(site.context);
	await actAsDevice(page, DEVICES[device]);
	let manifestRequests = 0;
	await page.route('**/downloads/latest.json', (route) => {
		manifestRequests++;
		if (manifest === null) return route.fulfill({ status: 404, body: 'not found' });
		const body = typeof manifest === 'string' ? manifest : JSON.stringify(manifest);
		return route.fulfill({ status: 200, contentType: 'application/json', body });
	});
	/** @type {string[]} */
	const downloads = [];
	await page.route(/\/(downloads\/latest|files)\/[^/]+$/, (route) => {
		downloads.push(new URL(route.request().url()).pathname);
		return route.fulfill({ status: 204 });
	});
	await page.goto(site.origin + path, { waitUntil: 'networkidle' });
	return { page, errors, downloads, manifestRequests: () => manifestRequests };
}

/**
 * Waits until the page has asked for a file: the status line is set as the download starts, a
 * moment before the request reaches the test's route.
 * @param {string[]} downloads
 */
async function firstDownload(downloads) {
	for (let waited = 0; downloads.length === 0 && waited < 5000; waited += 50) {
		await new Promise((resolve) => setTimeout(resolve, 50));
	}
	return downloads;
}

/** @param {import('playwright-core').Page} page */
const linksOf = (page, /** @type {string} */ selector) =>
	page.locator(selector).evaluateAll((all) => all.map((a) => a.getAttribute('href')));

describe('download hub', () => {
	for (const { device, label, primary, others } of /** @type {const} */ ([
		{ device: 'linux', label: 'Linux', primary: 'linux', others: ['android', 'macos', 'windows', 'ios'] },
		{ device: 'windows', label: 'Windows', primary: 'windows', others: ['android', 'macos', 'ios', 'linux'] },
		{ device: 'mac', label: 'Mac', primary: 'macos', others: ['android', 'windows', 'ios', 'linux'] },
		{ device: 'ipadAsMac', label: 'iPhone / iPad', primary: 'ios', others: ['android', 'macos', 'windows', 'linux'] },
		{ device: 'android', label: 'Android', primary: 'android', others: ['macos', 'windows', 'ios', 'linux'] },
		{ device: 'chromeOs', label: null, primary: null, others: ['android', 'macos', 'windows', 'ios', 'linux'] }
	])) {
		it(`offers ${primary ?? 'every target alike'} to ${device}`, async () => {
			const { page, errors } = await visit('/download', { device, manifest: MANIFEST });
			assert.equal(await page.title(), 'アプリをダウンロード - クイレット');
			await page.getByText('最新バージョン v2026.9.6 ・ 更新日 2026年9月5日').waitFor();
			if (primary) {
				await page.getByText(`お使いの端末: ${label}`).waitFor();
				assert.deepEqual(await linksOf(page, '[data-primary-target]'), [`/download/${primary}`]);
			} else {
				assert.equal(await page.locator('[data-device]').count(), 0);
			}
			await page.getByRole('heading', { level: 2, name: primary ? '他のプラットフォーム' : 'プラットフォームを選択' }).waitFor();
			assert.deepEqual(
				await linksOf(page, '[data-target]'),
				others.map((id) => `/download/${id}`)
			);
			assert.deepEqual(errors, []);
			await page.close();
		});
	}

	it('shows the Linux target, the notes and the browser link, and an unknown version without a manifest', async () => {
		const { page, errors } = await visit('/download', { device: 'windows', manifest: null });
		await page.getByText('最新バージョン: 不明（まもなく最初のリリースを公開します）').waitFor();
		const linux = page.locator('[data-target="linux"]');
		assert.equal(await linux.innerText(), 'Linux版をダウンロード\nDebian 12 / Ubuntu 22.04 以降（64bit）');
		await page.getByText('※ macOS / Windows 版はコード署名なしで配布しているため', { exact: false }).waitFor();
		assert.equal(await page.locator('main').getByRole('link', { name: 'ブラウザで使う' }).getAttribute('href'), '/app');
		await page.getByText('インストールせずにブラウザでも利用できます。', { exact: false }).waitFor();
		// The browser reports the missing manifest on the console itself.
		assert.deepEqual(errors.filter((line) => !line.includes('404')), []);
		await page.close();
	});
});

describe('platform download pages', () => {
	for (const { platform, heading, file, size, hash, step } of /** @type {const} */ ([
		{ platform: 'android', heading: 'Android版をダウンロード', file: 'Quillet-2026.9.6-android.apk', size: ' ・ 24.6 MB', hash: 'a', step: 2 },
		{ platform: 'macos', heading: 'macOS版をダウンロード', file: 'Quillet_2026.9.6_universal.dmg', size: ' ・ 293 KB', hash: 'b', step: 0 },
		{ platform: 'linux', heading: 'Linux版をダウンロード', file: 'quillet_2026.9.6_amd64.deb', size: ' ・ 1 KB', hash: 'c', step: 1 },
		{ platform: 'windows', heading: 'Windows版をダウンロード', file: 'Quillet_x.y.z_x64_setup.exe', size: null, hash: null, step: 2 }
	])) {
		it(`${platform} with a manifest: page data, file data and tutorial`, async () => {
			const { page, errors } = await visit(`/download/${platform}?nostart=1`, { manifest: MANIFEST });
			assert.equal(await page.title(), `${heading} - クイレット`);
			assert.equal(await page.getByRole('heading', { level: 1 }).innerText(), heading);
			assert.equal(await page.locator('meta[name="robots"]').getAttribute('content'), 'noindex, follow');
			assert.equal(
				await page.locator('link[rel="canonical"]').getAttribute('href'),
				`https://quillet.pellwick.app/download/${platform}`
			);
			await page.locator('[data-file-hash]').waitFor();
			assert.equal(await page.locator('[data-file-name]').innerText(), file);
			if (size) assert.equal(await page.locator('[data-file-version]').innerText(), `バージョン v2026.9.6${size}`);
			assert.equal(
				await page.locator('[data-file-hash]').innerText(),
				hash ? `SHA-256: ${hash.repeat(64)}` : '※ 最初のリリース前のため、ファイル情報はまだ表示できません。'
			);
			const url = hash ? `/files/${file}` : `/downloads/latest/${platform}`;
			assert.equal(await page.getByRole('link', { name: 'ダウンロードが始まらない場合はこちら' }).getAttribute('href'), url);
			assert.match(await page.locator('ol li').nth(step).innerText(), new RegExp(file.replaceAll('.', '\\.')));
			assert.equal(await page.getByRole('link', { name: '他のプラットフォーム' }).getAttribute('href'), '/download');
			assert.equal(await page.locator('main').getByRole('link', { name: 'ブラウザで使う' }).getAttribute('href'), '/app');
			assert.deepEqual(errors, []);
			await page.close();
		});

		it(`${platform} with a manifest starts the download of ${hash ? 'its file' : 'the stable link'} by itself`, async () => {
			const { page, errors, downloads } = await visit(`/download/${platform}`, { manifest: MANIFEST });
			await page.waitForFunction(() => document.querySelector('[role="status"]')?.textContent === 'ダウンロードを開始しました');
			assert.equal(await page.locator('[data-download-status]').innerText(), 'まもなくダウンロードが始まります…');
			assert.deepEqual(await firstDownload(downloads), [hash ? `/files/${file}` : `/downloads/latest/${platform}`]);
			assert.deepEqual(errors, []);
			await page.close();
		});
	}

	it('Linux tutorial: the package, the software centre or apt, and the menu', async () => {
		const { page } = await visit('/download/linux?nostart=1', { manifest: MANIFEST });
		const steps = await page.locator('ol li').allInnerTexts();
		assert.match(steps.join('\n'), /sudo apt install \.\/quillet_2026\.9\.6_amd64\.deb/);
		assert.match(steps.join('\n'), /ソフトウェアセンター/);
		assert.match(steps.at(-1) ?? '', /メニューから「クイレット」を起動/);
		assert.equal(await page.locator('pre').innerText(), 'sudo apt install ./quillet_2026.9.6_amd64.deb');
		await page.close();
	});

	for (const { name, manifest } of [
		{ name: 'missing', manifest: null },
		{ name: 'not JSON', manifest: '<html>not here</html>' },
		{ name: 'without a version', manifest: { files: MANIFEST.files } }
	]) {
		it(`falls back to the stable link and default name when the manifest is ${name}`, async () => {
			const { page, downloads } = await visit('/download/macos', { manifest });
			await page.locator('[data-file-hash]').waitFor();
			assert.equal(await page.locator('[data-file-name]').innerText(), 'Quillet_x.y.z_universal.dmg');
			assert.equal(await page.locator('[data-file-version]').count(), 0);
			assert.equal(await page.locator('[data-file-hash]').innerText(), '※ 最初のリリース前のため、ファイル情報はまだ表示できません。');
			await page.waitForFunction(() => document.querySelector('[role="status"]')?.textContent === 'ダウンロードを開始しました');
			assert.deepEqual(await firstDownload(downloads), ['/downloads/latest/macos']);
			await page.close();
		});
	}

	it('with nostart=1 shows the file ready and never starts the download by itself', async () => {
		const { page, errors, downloads, manifestRequests } = await visit('/download/macos?nostart=1', { manifest: MANIFEST });
		await page.getByText('ダウンロードの準備ができました').waitFor();
		await page.locator('[data-file-version]').waitFor();
		await page.waitForTimeout(1500);
		assert.deepEqual(downloads, []);
		assert.equal(await page.locator('[role="status"]').textContent(), '');
		assert.equal(manifestRequests(), 1);
		assert.deepEqual(errors, []);
		await page.close();
	});

	for (const device of /** @type {const} */ (['ipadAsMac', 'iphone'])) {
		it(`sends ${device} from the macOS page to the iPhone / iPad page without a history entry`, async () => {
			const { page, downloads } = await visit('/download/macos', { device, manifest: MANIFEST });
			await page.waitForURL(`${site.origin}/download/ios`);
			assert.equal(await page.getByRole('heading', { level: 1 }).innerText(), 'iPhone / iPad で使う');
			// The blank page the test opened, then the iPhone / iPad page in place of the macOS one.
			assert.equal(await page.evaluate(() => history.length), 2);
			await page.waitForTimeout(1000);
			assert.deepEqual(downloads, []);
			await page.close();
		});
	}

	it('the iPhone / iPad page: the browser edition and its tutorial', async () => {
		const { page, errors } = await visit('/download/ios', { device: 'iphone' });
		assert.equal(await page.title(), 'iPhone / iPad で使う - クイレット');
		await page
			.getByText('iPhone / iPad ではアプリのダウンロードは不要です。Safari でブラウザ版を開き、ホーム画面に追加してください。')
			.waitFor();
		assert.equal(await page.getByRole('link', { name: 'ブラウザ版を開く' }).getAttribute('href'), '/app');
		await page.getByRole('heading', { level: 2, name: 'ホーム画面に追加する手順' }).waitFor();
		assert.equal(
			await page.locator('ol li').first().innerText(),
			'1\nSafari で https://quillet.pellwick.app/app を開きます（Chrome ではなく Safari で開いてください）。'
		);
		assert.equal(await page.locator('ol li').count(), 6);
		assert.equal(await page.getByRole('link', { name: '他のプラットフォーム' }).getAttribute('href'), '/download');
		assert.deepEqual(errors, []);
		await page.close();
	});
});

describe('accessibility of the site pages', () => {
	const pages = ['/', '/download', '/download/android', '/download/macos', '/download/windows', '/download/linux', '/download/ios'];
	for (const theme of ['light', 'dark']) {
		for (const width of [1280, 375]) {
			it(`no serious or critical findings, ${theme}, ${width} px wide`, async () => {
				const { page, errors } = await openPage(site.context);
				await page.setViewportSize({ width, height: 900 });
				await seedStorage(page, { 'quillet-theme': theme });
				/** @type {Record<string, unknown>} */
				const findings = {};
				for (const path of pages) {
					await page.goto(`${site.origin}${path}${path.startsWith('/download/') ? '?nostart=1' : ''}`, { waitUntil: 'networkidle' });
					assert.equal(await page.evaluate(() => document.documentElement.classList.contains('dark')), theme === 'dark');
					const found = await seriousFindings(page);
					if (found.length > 0) findings[path] = found;
				}
				assert.deepEqual(findings, {});
				// The manifest is missing here; the browser reports that on the console itself.
				assert.deepEqual(errors.filter((line) => !line.includes('404')), []);
				await page.close();
			});
		}
	}
});
