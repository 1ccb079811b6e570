import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { actAsDesktopProgram, openPage, startSite } from './harness.js';

/** @type {Awaited<ReturnType<typeof startSite>>} */
let site;

before(async () => {
	site = await startSite();
});

after(async () => {
	await site?.stop();
});

/**
 * Opens a path in a new page and waits until the page has settled.
 * @param {string} path
 * @param {(page: import('playwright-core').Page) => Promise<void>} [prepare] runs before the navigation
 */
async function visit(path, prepare = async () => {}) {
	const { page, errors } = await openPage(site.context);
	await prepare(page);
	await page.goto(site.origin + path, { waitUntil: 'networkidle' });
	return { page, errors };
}

describe('web site', () => {
	it('shows the landing page on "/" in a plain browser', async () => {
		const { page, errors } = await visit('/');
		await page.getByRole('heading', { level: 1, name: 'クイレット' }).waitFor();
		assert.equal(new URL(page.url()).pathname, '/');
		assert.equal(await page.title(), 'クイレット - ポケカイベント運営ツール');

		const header = page.locator('header');
		assert.equal(await header.getByText('Beta', { exact: true }).count(), 1);
		assert.equal(await header.getByRole('link', { name: 'アプリを開く' }).getAttribute('href'), '/app');
		const themeButton = header.getByRole('button', { name: 'テーマ切替' });
		const darkBefore = await page.evaluate(() => document.documentElement.classList.contains('dark'));
		await themeButton.click();
		assert.equal(await page.evaluate(() => document.documentElement.classList.contains('dark')), !darkBefore);
		await themeButton.click();

		const main = page.locator('main');
		await main.getByText('ポケカイベント運営サポートツール').waitFor();
		const links = async (/** @type {import('playwright-core').Locator} */ within) =>
			within.getByRole('link').evaluateAll((all) => all.map((a) => [a.textContent?.trim(), a.getAttribute('href')]));
		const hero = main.locator('section').first();
		assert.deepEqual(await hero.getByRole('list', { name: '機能' }).getByRole('listitem').allInnerTexts(), [
			'タイマー',
			'カード検索',
			'卓付きログ',
			'休憩管理',
			'裁定記録',
			'マッチング'
		]);
		assert.deepEqual(await links(hero), [
			['アプリをダウンロード', '/download'],
			['ブラウザで使う', '/app'],
			['Android', '/download/android'],
			['macOS', '/download/macos'],
			['Windows', '/download/windows'],
			['iPhone / iPad', '/download/ios'],
			['Linux', '/download/linux'],
			['ブラウザ', '/app']
		]);
		await hero.getByText('下記のプラットフォームで利用可能').waitFor();
		await main.getByRole('heading', { level: 2, name: '主な機能' }).waitFor();
		await main.getByText('サイドバーから各機能にすばやくアクセスできます').waitFor();
		assert.equal(await main.getByRole('heading', { level: 3 }).count(), 9);
		for (const name of ['モバイル最適化', 'ダーク＆ライトモード', 'プライバシー重視']) {
			await main.getByRole('heading', { level: 3, name }).waitFor();
		}
		const closing = main.locator('section', { has: page.getByRole('heading', { name: 'イベント運営をもっと快適に' }) });
		assert.deepEqual(await links(closing), [
			['アプリをダウンロード', '/download'],
			['ブラウザで使う', '/app']
		]);

		const footer = page.locator('footer');
		await footer.getByText('当アプリはファンアプリであり', { exact: false }).waitFor();
		assert.deepEqual(await links(footer), [
			['FAQ', '/app?page=faq'],
			['プライバシーポリシー', '/app?page=privacy'],
			['利用規約', '/app?page=terms'],
			['Pellwick', 'https://pellwick.app']
		]);
		assert.match(await footer.innerText(), /Made with ❤️ by Pellwick/);
		assert.match(await footer.innerText(), /v2026\.9\.6/);

		const data = await page.evaluate(() =>
			[...document.querySelectorAll('script[type="application/ld+json"]')].map((script) => JSON.parse(script.textContent ?? ''))
		);
		const [application, faq] = data.flat();
		assert.equal(application['@type'], 'WebApplication');
		assert.equal(application.offers.price, '0');
		assert.equal(faq['@type'], 'FAQPage');
		assert.equal(faq.mainEntity.length, 9);
		assert.equal(faq.mainEntity[0].name, 'クイレットとは何ですか？');
		assert.equal(await page.locator('link[rel="canonical"]').getAttribute('href'), 'https://quillet.pellwick.app/');
		assert.equal(await page.locator('meta[property="og:locale"]').getAttribute('content'), 'ja_JP');
		assert.deepEqual(errors, []);
		await page.close();
	});

	for (const { name, act } of /** @type {const} */ ([
		{ name: 'the desktop program', act: actAsDesktopProgram },
		{
			name: 'the mobile app',
			act: (/** @type {import('playwright-core').Page} */ page) =>
				page.addInitScript(() => {
					Object.assign(window, { QuilletMobile: { isNativeApp: () => true, getPlatform: () => 'android' } });
				})
		}
	])) {
		it(`sends ${name} from "/" straight to "/app" without drawing the landing page`, async () => {
			const { page } = await visit('/', async (page) => {
				await act(page);
				// The landing page's content is in its HTML: it must never be laid out where it could be drawn.
				await page.addInitScript(() => {
					if (location.pathname !== '/') return;
					const shown = () => [...document.querySelectorAll('main h1, main h2')].some((heading) => heading.getClientRects().length > 0);
					new MutationObserver(() => {
						if (shown()) sessionStorage.setItem('quillet-landing-drawn', '1');
					}).observe(document, { childList: true, subtree: true });
					addEventListener('load', () => shown() && sessionStorage.setItem('quillet-landing-drawn', '1'));
				});
			});
			await page.waitForURL(`${site.origin}/app`);
			await page.getByRole('heading', { level: 1, name: 'タイマー' }).waitFor();
			assert.equal(await page.evaluate(() => sessionStorage.getItem('quillet-landing-drawn')), null);
			await page.close();
		});
	}

	it('serves the landing page with its content and structured data for readers that run no script', async () => {
		const response = await fetch(`${site.origin}/`);
		assert.equal(response.status, 200);
		const html = await response.text();
		assert.match(html, /<title>クイレット - ポケカイベント運営ツール<\/title>/);
		assert.match(html, /<h1 id="hero-heading"[^>]*>クイレット<\/h1>/);
		for (const text of ['ポケカイベント運営サポートツール', '主な機能', 'イベント運営をもっと快適に', 'Made with ❤️ by']) {
			assert.ok(html.includes(text), text);
		}
		const data = [...html.matchAll(/<script type="application\/ld\+json">([\s\S]*?)<\/script>/g)].flatMap(([, json = '']) => JSON.parse(json));
		assert.deepEqual(
			data.map((item) => item['@type']),
			['WebApplication', 'FAQPage']
		);
		assert.equal(data[1].mainEntity[0].name, 'クイレットとは何ですか？');
	});

	it('shows the app route on "/app" and loads the bundled fonts', async () => {
		const { page, errors } = await visit('/app');
		await page.getByRole('heading', { level: 1, name: 'タイマー' }).waitFor();
		assert.equal(await page.title(), 'クイレット - ポケカイベント運営ツール');
		assert.equal(new URL(page.url()).pathname, '/app');
		// The faces come from the site itself, never from elsewhere.
		const faces = await page.evaluate(async () => {
			await document.fonts.ready;
			return [...document.fonts].map((face) => face.family.replace(/["']/g, ''));
		});
		for (const family of ['Noto Sans JP Variable', 'Geist Mono']) {
			assert.ok(faces.includes(family), `${family} not among the page's faces: ${[...new Set(faces)].join(', ')}`);
		}
		const foreignSheets = await page.evaluate(() =>
			[...document.styleSheets].map((sheet) => sheet.href ?? '').filter((href) => href && !href.startsWith(location.origin))
		);
		assert.deepEqual(foreignSheets, []);
		assert.deepEqual(errors, []);
		await page.close();
	});

	it('shows the error page for an unknown path', async () => {
		const { page, errors } = await visit('/no/such/page');
		await page.getByRole('heading', { level: 1, name: '404' }).waitFor();
		assert.equal(await page.locator('main p').innerText(), 'Not Found');
		// The router reports the miss on the console itself; nothing else may appear.
		assert.deepEqual(
			errors.filter((line) => !line.includes('Not found: /no/such/page')),
			[]
		);
		await page.close();
	});

	describe('theme before the first drawing', () => {
		for (const { stored, colorScheme, dark } of /** @type {const} */ ([
			{ stored: 'dark', colorScheme: 'light', dark: true },
			{ stored: 'light', colorScheme: 'dark', dark: false },
			{ stored: null, colorScheme: 'dark', dark: true },
			{ stored: null, colorScheme: 'light', dark: false }
		])) {
			it(`stored ${stored}, system ${colorScheme}: dark ${dark}`, async () => {
				const { page, errors } = await visit('/app', async (page) => {
					await page.emulateMedia({ colorScheme });
					await page.addInitScript((/** @type {string | null} */ theme) => {
						if (theme === null) localStorage.removeItem('quillet-theme');
						else localStorage.setItem('quillet-theme', theme);
						const seen = /** @type {Record<string, boolean>} */ ({});
						Object.assign(window, { quilletThemeSeen: seen });
						// The body starts after the head's theme script: the class must be there already.
						new MutationObserver((_, observer) => {
							if (!document.body) return;
							seen.atBody = document.documentElement.classList.contains('dark');
							observer.disconnect();
						}).observe(document, { childList: true, subtree: true });
						document.addEventListener('DOMContentLoaded', () => {
							seen.atDomContentLoaded = document.documentElement.classList.contains('dark');
						});
					}, stored);
				});
				const seen = await page.evaluate(() => Reflect.get(window, 'quilletThemeSeen'));
				assert.deepEqual(seen, { atBody: dark, atDomContentLoaded: dark });
				const background = await page.evaluate(
					() => getComputedStyle(document.documentElement).backgroundColor
				);
				assert.equal(background, dark ? 'rgb(33, 41, 49)' : 'rgb(247, 250, 250)');
				assert.deepEqual(errors, []);
				await page.close();
			});
		}
	});
});
