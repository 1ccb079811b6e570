// The application frame in Chromium: navigation, status readings, onboarding, theme, settings,
// legal pages, the contact form and accessibility, in the wide and the narrow layout.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { openPage, seedStorage, seriousFindings, startSite } from './harness.js';

const DONE = { 'quillet-onboarding-completed': '1' };
const MAIN_TIMER = 'メインタイマー';

/** @type {Awaited<ReturnType<typeof startSite>>} */
let site;

before(async () => {
	site = await startSite();
});

after(async () => {
	await site?.stop();
});

/**
 * Opens a path in a new page of the given size with the given stored values.
 * @param {string} path
 * @param {{ width?: number, height?: number, stored?: Record<string, string>, prepare?: (page: import('playwright-core').Page) => Promise<void> }} [options]
 */
async function visit(path, { width = 1280, height = 800, stored = DONE, prepare } = {}) {
	const { page, errors } = await openPage(site.context);
	await page.setViewportSize({ width, height });
	await seedStorage(page, stored);
	await prepare?.(page);
	await page.goto(site.origin + path, { waitUntil: 'networkidle' });
	return { page, errors };
}

/**
 * A saved timer record whose round has been running for `seconds`.
 * @param {number} seconds
 * @param {number} [round]
 */
function runningTimer(seconds, round = 1) {
	const startedAt = Date.now() - seconds * 1000;
	return JSON.stringify({
		running: true,
		baseSeconds: 1500,
		round,
		timers: { [MAIN_TIMER]: { startedAt, pausedRemaining: null } },
		notified: {},
		roundStartedAt: startedAt
	});
}

/** @param {import('playwright-core').Page} page */
const pageHeading = (page) => page.getByRole('heading', { level: 1 }).first().innerText();

/**
 * The accessible names of the buttons inside a region, in document order.
 * @param {import('playwright-core').Locator} region
 */
const buttonNames = async (region) =>
	[...(await region.ariaSnapshot()).matchAll(/- button "([^"]+)"/g)].map(([, name]) => name);

describe('wide layout at 1280 px', () => {
	it('lists the features in sidebar order, switches pages and has no header or tab bar', async () => {
		const { page, errors } = await visit('/app');
		const menu = page.getByRole('navigation', { name: 'メニュー' });
		assert.deepEqual(await buttonNames(menu), [
			'タイマー',
			'カード検索',
			'卓付きログ',
			'裁定記録',
			'マッチング',
			'休憩管理',
			'ラウンド履歴',
			'アプリ関連連絡'
		]);
		assert.equal(await pageHeading(page), 'タイマー');
		assert.equal(await menu.getByRole('button', { name: 'タイマー' }).getAttribute('aria-current'), 'page');

		// Each page is headed by its label, except the ruling page, whose heading names its log.
		/** @type {Record<string, string>} */
		const headings = { 裁定記録: '入力記録' };
		for (const label of ['カード検索', '卓付きログ', '裁定記録', 'マッチング', '休憩管理', 'ラウンド履歴', 'タイマー']) {
			await menu.getByRole('button', { name: label }).click();
			assert.equal(await pageHeading(page), headings[label] ?? label);
			assert.equal(await menu.getByRole('button', { name: label }).getAttribute('aria-current'), 'page');
		}
		// The only 設定 button is the timer page's own; the frame has no header gear at this width.
		assert.equal(await page.getByRole('button', { name: '設定' }).count(), await page.locator('main').getByRole('button', { name: '設定' }).count());
		assert.equal(await page.getByRole('button', { name: '検索', exact: true }).count(), 0);

		const rules = page.getByRole('link', { name: '公式PDF資料' });
		assert.match((await rules.getAttribute('href')) ?? '', /^https:\/\/[^/]+\/rules\/$/);
		assert.equal(await rules.getAttribute('target'), '_blank');
		assert.match((await page.getByRole('link', { name: '公式問い合わせ' }).getAttribute('href')) ?? '', /\/hc\/ja$/);
		assert.match(await page.locator('aside').innerText(), /v2026\.9\.6/);
		assert.deepEqual(errors, []);
		await page.close();
	});

	it('collapses and expands the docked sidebar with its toggle', async () => {
		const { page, errors } = await visit('/app');
		const sidebar = page.locator('aside');
		assert.equal((await sidebar.boundingBox())?.width, 280);
		await page.getByRole('button', { name: 'サイドバーを折りたたむ' }).click();
		await page.getByRole('button', { name: 'サイドバーを展開' }).waitFor();
		await page.waitForFunction(() => document.querySelector('aside')?.getBoundingClientRect().width === 76);
		// Collapsed: icons only, names kept; the theme switch is a single button.
		assert.ok(((await page.getByRole('button', { name: 'カード検索' }).boundingBox())?.width ?? 99) <= 56);
		assert.equal(await page.getByRole('button', { name: 'テーマ切替' }).count(), 1);
		assert.doesNotMatch(await sidebar.innerText(), /v2026/);
		await page.getByRole('button', { name: 'カード検索' }).click();
		assert.equal(await pageHeading(page), 'カード検索');
		assert.equal(await page.getByRole('button', { name: 'サイドバーを展開' }).count(), 1);
		assert.deepEqual(errors, []);
		await page.close();
	});

	it('shows the remaining time and round from the stored timer, and a new ruling within 3 s', async () => {
		const { page, errors } = await visit('/app?page=matching', {
			stored: { ...DONE, 'quillet:timer-state': runningTimer(65, 2) }
		});
		const timerEntry = page.getByRole('button', { name: 'タイマー' });
		assert.match(await timerEntry.innerText(), /R2 23:5\d/);
		const first = await timerEntry.innerText();
		await page.waitForFunction((text) => {
			const entry = document.querySelector('aside nav li button');
			return entry instanceof HTMLElement && entry.innerText !== text;
		}, first);

		const rulingEntry = page.getByRole('button', { name: '裁定記録' });
		assert.equal((await rulingEntry.innerText()).trim(), '裁定記録');
		await page.evaluate(() => localStorage.setItem('quillet:ruling-log', JSON.stringify([{ id: 'r1', text: '卓番: 1' }])));
		await page.waitForFunction(
			() => [...document.querySelectorAll('aside nav li button')].some((entry) => /^裁定記録\s*1$/.test(entry.textContent?.trim() ?? '')),
			undefined,
			{ timeout: 3500 }
		);
		assert.deepEqual(errors, []);
		await page.close();
	});

	it('shows the onboarding on the first start; "スキップ" stores "1" and it never returns', async () => {
		const { page, errors } = await visit('/app', { stored: {} });
		const onboarding = page.getByRole('dialog');
		await onboarding.getByRole('heading', { name: 'ようこそ！' }).waitFor();
		const back = onboarding.getByRole('button', { name: '戻る' });
		const progress = onboarding.getByRole('progressbar');
		assert.equal(await back.isDisabled(), true);
		assert.equal(await progress.getAttribute('aria-valuenow'), '1');
		await onboarding.getByRole('button', { name: '次へ' }).click();
		await onboarding.getByRole('heading', { name: '主な機能' }).waitFor();
		assert.equal(await onboarding.getByRole('listitem').count(), 6);
		assert.equal(await back.isDisabled(), false);
		await back.click();
		await onboarding.getByRole('heading', { name: 'ようこそ！' }).waitFor();
		assert.equal(await back.isDisabled(), true);
		await onboarding.getByRole('button', { name: '次へ' }).click();
		await onboarding.getByRole('button', { name: '次へ' }).click();
		await onboarding.getByRole('heading', { name: '準備完了！' }).waitFor();
		assert.equal(await progress.getAttribute('aria-valuenow'), '3');
		assert.equal(await onboarding.getByRole('button', { name: '始める' }).count(), 1);

		// Nothing is stored until it is finished or skipped.
		await page.reload({ waitUntil: 'networkidle' });
		await onboarding.getByRole('heading', { name: 'ようこそ！' }).waitFor();
		assert.equal(await page.evaluate(() => localStorage.getItem('quillet-onboarding-completed')), null);
		await onboarding.getByRole('button', { name: 'スキップ' }).click();
		await onboarding.waitFor({ state: 'detached' });
		assert.equal(await page.evaluate(() => localStorage.getItem('quillet-onboarding-completed')), '1');
		assert.equal(await pageHeading(page), 'タイマー');

		await page.reload({ waitUntil: 'networkidle' });
		assert.equal(await pageHeading(page), 'タイマー');
		assert.equal(await page.getByRole('dialog').count(), 0);
		assert.deepEqual(errors, []);
		await page.close();
	});

	it('the theme switch applies and stores the other theme', async () => {
		const { page, errors } = await visit('/app', { stored: { ...DONE, 'quillet-theme': 'light' } });
		const switchControl = page.getByRole('switch', { name: 'テーマ切替' });
		const state = () =>
			page.evaluate(() => ({
				dark: document.documentElement.classList.contains('dark'),
				stored: localStorage.getItem('quillet-theme'),
				colours: [...document.querySelectorAll('meta[name="theme-color"]')].map((meta) => meta.getAttribute('content'))
			}));
		assert.equal(await switchControl.getAttribute('aria-checked'), 'false');
		await switchControl.click();
		assert.deepEqual(await state(), { dark: true, stored: 'dark', colours: ['#f7fafa', '#212931', '#212931'] });
		assert.equal(await switchControl.getAttribute('aria-checked'), 'true');
		await page.reload({ waitUntil: 'networkidle' });
		assert.deepEqual(await state(), { dark: true, stored: 'dark', colours: ['#f7fafa', '#212931', '#212931'] });
		await page.getByRole('switch', { name: 'テーマ切替' }).click();
		assert.deepEqual(await state(), { dark: false, stored: 'light', colours: ['#f7fafa', '#212931', '#f7fafa'] });
		assert.deepEqual(errors, []);
		await page.close();
	});

	it('shows the settings page for "?page=settings", with diagnostics only when asked', async () => {
		const { page, errors } = await visit('/app?page=settings');
		assert.equal(await pageHeading(page), '設定');
		assert.equal(await page.getByRole('heading', { name: '診断' }).count(), 0);
		// The web edition offers no update check.
		assert.equal(await page.getByRole('heading', { name: 'アップデート' }).count(), 0);
		await page.getByRole('button', { name: 'プライバシーポリシー' }).click();
		assert.equal(await pageHeading(page), 'プライバシーポリシー');
		await page.close();

		/** @type {string[]} */
		const requests = [];
		const debug = await visit('/app?page=settings&debug=1', {
			prepare: async (page) => {
				page.on('request', (request) => requests.push(request.url()));
			}
		});
		await debug.page.getByRole('heading', { name: '診断' }).waitFor();
		const before = requests.length;
		await debug.page.getByRole('button', { name: 'テストエラーを送信' }).click();
		await debug.page.getByText('クラッシュレポートは無効です（DSN未設定）').waitFor();
		assert.deepEqual(requests.slice(before), []);
		assert.deepEqual([...errors, ...debug.errors], []);
		await debug.page.close();
	});

	it('shows the FAQ headings in order, and the footer with trademark lines only on card search', async () => {
		const { page, errors } = await visit('/app?page=faq');
		assert.equal(await pageHeading(page), 'FAQ（よくある質問）');
		assert.deepEqual(await page.locator('main h2').allInnerTexts(), [
			'クイレットとは何ですか？',
			'どのような機能がありますか？',
			'データはどこに保存されますか？',
			'外部サイトとの連携について',
			'対応プラットフォームは？',
			'アプリはどこからダウンロードしますか？',
			'タイマーの通知はどうなっていますか？',
			'不具合や要望がある場合',
			'料金はかかりますか？'
		]);

		const open = page.getByRole('button', { name: 'フッターを開く' });
		assert.equal(await open.getAttribute('aria-expanded'), 'false');
		await open.click();
		const close = page.getByRole('button', { name: 'フッターを閉じる' });
		assert.equal(await close.getAttribute('aria-expanded'), 'true');
		const footer = page.locator('footer');
		assert.doesNotMatch(await footer.innerText(), /登録商標|このページで表示されているコンテンツ/);
		await page.getByRole('button', { name: 'カード検索' }).click();
		const lines = await footer.locator('p').allInnerTexts();
		assert.match(lines[0] ?? '', /登録商標です$/);
		assert.equal(lines[1], 'このページで表示されているコンテンツは、ポケモンカードゲームの公式によって所有・管理されています。');
		assert.equal(
			lines[2],
			'当アプリはファンアプリであり、任天堂、クリーチャーズ、ゲームフリーク、および株式会社ポケモンや他の外部サイトとは一切関係ありません。'
		);
		for (const [label, heading] of [
			['利用規約', '利用規約'],
			['プライバシーポリシー', 'プライバシーポリシー'],
			['FAQ', 'FAQ（よくある質問）']
		]) {
			await footer.getByRole('button', { name: label, exact: true }).click();
			assert.equal(await pageHeading(page), heading);
		}
		assert.deepEqual(errors, []);
		await page.close();
	});
});

describe('overlay sidebar at 900 px', () => {
	it('is a 72 px rail that lies over the content when expanded and collapses on choosing a page', async () => {
		const { page, errors } = await visit('/app', { width: 900, height: 700 });
		const sidebar = page.locator('aside');
		assert.equal((await sidebar.boundingBox())?.width, 72);
		const mainBox = await page.locator('main').boundingBox();
		await page.getByRole('button', { name: 'サイドバーを展開' }).click();
		await page.waitForFunction(() => document.querySelector('aside')?.getBoundingClientRect().width === 280);
		assert.deepEqual(await page.locator('main').boundingBox(), mainBox);
		const backdrop = page.locator('[data-sidebar-backdrop]');
		assert.equal(await backdrop.count(), 1);
		await page.getByRole('button', { name: 'カード検索' }).click();
		assert.equal(await pageHeading(page), 'カード検索');
		assert.equal(await backdrop.count(), 0);
		assert.equal(await page.getByRole('button', { name: 'サイドバーを展開' }).count(), 1);

		await page.getByRole('button', { name: 'サイドバーを展開' }).click();
		await backdrop.click({ position: { x: 600, y: 300 } });
		assert.equal(await backdrop.count(), 0);
		await page.getByRole('button', { name: 'サイドバーを展開' }).click();
		await backdrop.focus();
		await page.keyboard.press('Escape');
		assert.equal(await backdrop.count(), 0);
		assert.deepEqual(errors, []);
		await page.close();
	});
});

describe('narrow layout at 375 px', () => {
	it('has the header and the tab bar, and reaches settings through the gear', async () => {
		const { page, errors } = await visit('/app', {
			width: 375,
			height: 740,
			stored: { ...DONE, 'quillet:timer-state': runningTimer(30), 'quillet:ruling-log': '[{"id":"r1","text":"卓番: 1"}]' }
		});
		const header = page.locator('header').first();
		assert.match(await header.innerText(), /クイレット\s*Beta/i);
		assert.equal(await page.locator('aside').count(), 0);
		assert.equal(await page.getByRole('button', { name: 'フッターを開く' }).count(), 0);
		const tabs = page.getByRole('navigation', { name: 'メニュー' });
		assert.deepEqual(await buttonNames(tabs), ['休憩', '卓ログ', 'タイマー', '検索', '裁定', 'マッチ', 'その他']);
		const tabBox = await tabs.boundingBox();
		assert.equal(Math.round((tabBox?.y ?? 0) + (tabBox?.height ?? 0)), 740);

		// The remaining time shows on the timer tab only away from the timer page.
		const timerTab = tabs.getByRole('button', { name: 'タイマー' });
		assert.doesNotMatch(await timerTab.innerText(), /\d\d:\d\d/);
		await tabs.getByRole('button', { name: '検索' }).click();
		assert.equal(await pageHeading(page), 'カード検索');
		assert.match(await timerTab.innerText(), /24:\d\d/);
		assert.equal(await tabs.getByRole('button', { name: '検索' }).getAttribute('aria-current'), 'page');

		const gear = page.getByRole('button', { name: '設定' });
		assert.equal(await gear.getAttribute('aria-pressed'), 'false');
		await gear.click();
		assert.equal(await pageHeading(page), '設定');
		assert.equal(await gear.getAttribute('aria-pressed'), 'true');
		await page.getByRole('button', { name: '利用規約' }).click();
		assert.equal(await pageHeading(page), '利用規約');
		await gear.click();
		assert.equal(await pageHeading(page), '設定');
		await gear.click();
		assert.equal(await pageHeading(page), '利用規約');
		assert.deepEqual(errors, []);
		await page.close();
	});

	it('shows the contact dialog as a bottom sheet that Escape closes', async () => {
		const { page, errors } = await visit('/app?page=settings', {
			width: 375,
			height: 740,
			prepare: stubChallenge
		});
		await page.getByRole('button', { name: 'アプリ関連連絡' }).click();
		const dialog = page.getByRole('dialog', { name: 'アプリ関連連絡' });
		await dialog.waitFor();
		await page.waitForTimeout(300);
		const box = await dialog.boundingBox();
		assert.ok(box);
		assert.equal(Math.round(box.x), 0);
		assert.equal(Math.round(box.width), 375);
		assert.equal(Math.round(box.y + box.height), 740);
		await dialog.getByLabel('メールアドレス').fill('judge@example.com');
		await page.keyboard.press('Escape');
		await dialog.waitFor({ state: 'detached' });
		await page.getByRole('button', { name: 'アプリ関連連絡' }).click();
		assert.equal(await page.getByRole('dialog').getByLabel('メールアドレス').inputValue(), '');
		assert.deepEqual(errors, []);
		await page.close();
	});
});

/**
 * Answers the challenge provider's script with a stand-in that solves at once.
 * @param {import('playwright-core').Page} page
 */
async function stubChallenge(page) {
	await page.route('https://challenges.cloudflare.com/**', (route) =>
		route.fulfill({
			contentType: 'text/javascript',
			body: `window.turnstile = {
				render(container, options) {
					const mark = document.createElement('p');
					mark.textContent = 'challenge ' + options.sitekey + ' ' + options.theme;
					container.append(mark);
					setTimeout(() => options.callback('e2e-token-' + (window.turnstileRenders = (window.turnstileRenders || 0) + 1)));
					return 'widget';
				},
				remove() {}
			};`
		})
	);
}

describe('contact form in the web edition', () => {
	it('posts the exact body to "/api/contact", keeps the input on errors and closes after a success', async () => {
		/** @type {unknown[]} */
		const bodies = [];
		/** @type {{ status: number, body: string }[]} */
		const answers = [
			{ status: 429, body: '{"error":"rate_limited"}' },
			{ status: 500, body: '<html><body>Internal Server Error</body></html>' },
			{ status: 200, body: '{"success":true}' }
		];
		const { page, errors } = await visit('/app', {
			prepare: async (page) => {
				await stubChallenge(page);
				await page.route('**/api/contact', async (route) => {
					bodies.push({
						url: new URL(route.request().url()).pathname,
						type: route.request().headers()['content-type'],
						body: JSON.parse(route.request().postData() ?? 'null')
					});
					const answer = answers.shift() ?? { status: 500, body: '{}' };
					await route.fulfill({ status: answer.status, contentType: 'application/json', body: answer.body });
				});
			}
		});
		await page.getByRole('button', { name: 'アプリ関連連絡' }).click();
		const dialog = page.getByRole('dialog', { name: 'アプリ関連連絡' });
		await dialog.getByText('ご意見・不具合の報告をお送りください').waitFor();
		const send = dialog.getByRole('button', { name: '送信する' });
		assert.equal(await send.isDisabled(), true);
		await dialog.getByLabel('カテゴリ').selectOption('機能リクエスト');
		await dialog.getByLabel('メールアドレス').fill('  judge@example.com ');
		await dialog.getByLabel('メッセージ').fill('\u3000休憩表を印刷したい\n');
		await dialog.getByText('9 / 4000').waitFor();
		await dialog.getByText('challenge 0x4AAAAAAAQuilletSiteKey auto').waitFor();
		await page.waitForFunction(() => !document.querySelector('[role="dialog"] button:disabled'));
		await send.click();

		await dialog.getByRole('alert').getByText('送信が集中しています。1分ほど待ってからもう一度お試しください。').waitFor();
		assert.equal(await send.isDisabled(), true);
		assert.equal(await dialog.getByLabel('メッセージ').inputValue(), '\u3000休憩表を印刷したい\n');
		await dialog.getByRole('button', { name: '再試行' }).click();
		await page.waitForFunction(() => Reflect.get(window, 'turnstileRenders') === 2);
		await send.click();
		await dialog.getByRole('alert').getByText('ネットワークエラーが発生しました。').waitFor();
		await dialog.getByRole('button', { name: '再試行' }).click();
		await page.waitForFunction(() => Reflect.get(window, 'turnstileRenders') === 3);
		await send.click();
		await dialog.getByText('送信完了！').waitFor();
		await dialog.getByText('ありがとうございます').waitFor();
		assert.equal(await dialog.getByRole('button', { name: '送信する' }).count(), 0);
		await dialog.waitFor({ state: 'detached', timeout: 4000 });

		assert.deepEqual(
			bodies.map((request) => JSON.stringify(request)),
			[1, 2, 3].map((attempt) =>
				JSON.stringify({
					url: '/api/contact',
					type: 'application/json',
					body: {
						category: '機能リクエスト',
						email: 'judge@example.com',
						message: '休憩表を印刷したい',
						turnstileToken: `e2e-token-${attempt}`,
						platform: 'web',
						appVersion: '2026.9.6',
						website: ''
					}
				})
			)
		);

		await page.getByRole('button', { name: 'アプリ関連連絡' }).click();
		assert.equal(await dialog.getByLabel('カテゴリ').inputValue(), '不具合報告');
		assert.equal(await dialog.getByLabel('メッセージ').inputValue(), '');
		// The browser itself reports the two failed answers on the console.
		assert.deepEqual(
			errors.filter((line) => !/Failed to load resource: .* status of (429|500)/.test(line)),
			[]
		);
		await page.close();
	});
});

describe('accessibility', () => {
	for (const { name, path, width, theme, act } of /** @type {const} */ ([
		{ name: 'the frame', path: '/app', width: 1280, theme: 'light' },
		{ name: 'the frame in dark mode', path: '/app?page=card-search', width: 1280, theme: 'dark' },
		{ name: 'the collapsed rail', path: '/app', width: 900, theme: 'light' },
		{ name: 'the settings page', path: '/app?page=settings&debug=1', width: 1280, theme: 'light' },
		{ name: 'the FAQ page', path: '/app?page=faq', width: 1280, theme: 'light' },
		{ name: 'the privacy policy', path: '/app?page=privacy', width: 1280, theme: 'dark' },
		{ name: 'the terms of use', path: '/app?page=terms', width: 1280, theme: 'light' },
		{ name: 'the narrow frame', path: '/app?page=settings', width: 375, theme: 'dark' },
		{ name: 'the open footer', path: '/app?page=card-search', width: 1280, theme: 'light', act: 'footer' },
		{ name: 'the contact dialog', path: '/app', width: 1280, theme: 'light', act: 'contact' },
		{ name: 'the contact dialog in dark mode', path: '/app', width: 1280, theme: 'dark', act: 'contact' },
		{ name: 'the onboarding', path: '/app', width: 1280, theme: 'light', act: 'onboarding' },
		{ name: 'the onboarding in dark mode', path: '/app', width: 1280, theme: 'dark', act: 'onboarding' },
		{ name: 'the timer settings dialog', path: '/app', width: 1280, theme: 'light', act: 'timer-settings' },
		{ name: 'the timer settings dialog in dark mode', path: '/app', width: 375, theme: 'dark', act: 'timer-settings' },
		{ name: 'the reset confirmation', path: '/app', width: 1280, theme: 'dark', act: 'reset' },
		{ name: 'a finished round', path: '/app', width: 1280, theme: 'light', act: 'finished' },
		{ name: 'a finished round in dark mode', path: '/app', width: 375, theme: 'dark', act: 'finished' }
	])) {
		it(`${name} has no serious or critical findings`, async () => {
			const readings = {
				'quillet:timer-state': runningTimer(act === 'finished' ? 1600 : 90, 2),
				'quillet:ruling-log': '[{"id":"r1","text":"卓番: 1"},{"id":"r2","text":"卓番: 2"}]'
			};
			const stored =
				act === 'onboarding'
					? { 'quillet-theme': theme }
					: { ...DONE, ...readings, 'quillet-theme': theme };
			const { page, errors } = await visit(path, { width, stored, prepare: stubChallenge });
			if (act === 'footer') await page.getByRole('button', { name: 'フッターを開く' }).click();
			if (act === 'contact') {
				await page.getByRole('button', { name: 'アプリ関連連絡' }).click();
				await page.getByRole('dialog').getByText('challenge', { exact: false }).waitFor();
			}
			if (act === 'timer-settings') {
				await page.locator('main').getByRole('button', { name: '設定' }).click();
				await page.getByRole('dialog', { name: '設定' }).waitFor();
			}
			if (act === 'reset') {
				await page.getByRole('button', { name: 'リセット' }).click();
				await page.getByRole('dialog', { name: 'タイマーをリセットしますか？' }).waitFor();
			}
			if (act === 'onboarding') {
				await page.getByRole('button', { name: '次へ' }).click();
				await page.getByRole('heading', { name: '主な機能' }).waitFor();
			}
			await page.waitForTimeout(400);
			assert.deepEqual(await seriousFindings(page), []);
			assert.deepEqual(errors, []);
			await page.close();
		});
	}
});
