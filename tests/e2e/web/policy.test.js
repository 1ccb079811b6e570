// The pages under a content security policy made like the desktop program's (inline scripts by
// hash, the style element by nonce, no inline style attributes), with the page believing it runs
// in the desktop program. Any blocked script, style or connection fails the test.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { after, before, describe, it } from 'node:test';
import { actAsDesktopProgram, openPage, seedStorage, startSite } from './harness.js';

const settings = JSON.parse(readFileSync(new URL('../../../config/settings.json', import.meta.url), 'utf8'));

/** @type {Awaited<ReturnType<typeof startSite>>} */
let site;

before(async () => {
	site = await startSite({
		policy: { connect: [settings.productSiteOrigin], frames: [settings.cardDatabaseOrigin] }
	});
});

after(async () => {
	await site?.stop();
});

/**
 * A new page that records every policy violation in `window.quilletViolations`.
 * @param {Record<string, string>} stored
 */
async function desktopPage(stored) {
	const { page, errors } = await openPage(site.context);
	await page.setViewportSize({ width: 1280, height: 800 });
	await seedStorage(page, stored);
	await actAsDesktopProgram(page);
	await page.addInitScript(() => {
		/** @type {string[]} */
		const seen = [];
		Object.defineProperty(window, 'quilletViolations', { value: seen });
		document.addEventListener('securitypolicyviolation', (event) =>
			seen.push(`${event.effectiveDirective} ${event.blockedURI} ${event.sample}`)
		);
	});
	return { page, errors };
}

/** @param {import('playwright-core').Page} page */
const violations = (page) => page.evaluate(() => /** @type {string[]} */ (Reflect.get(window, 'quilletViolations')));

describe('desktop-like content security policy', () => {
	it('reports a blocked inline style, so a quiet run means something', async () => {
		const { page } = await desktopPage({});
		await page.goto(site.origin + '/app', { waitUntil: 'networkidle' });
		const header = (await page.request.get(site.origin + '/app')).headers()['content-security-policy'] ?? '';
		assert.match(header, /style-src 'self' 'unsafe-inline' 'nonce-[^']+'/);
		assert.match(header, /script-src 'self' 'wasm-unsafe-eval' 'sha256-[^']+' 'sha256-[^']+'/);
		await page.evaluate(() => {
			const probe = document.createElement('div');
			probe.innerHTML = '<span style="color: red">probe</span>';
			document.body.append(probe);
		});
		await page.waitForFunction(() => Reflect.get(window, 'quilletViolations').length > 0);
		assert.match((await violations(page))[0] ?? '', /^style-src-attr inline/);
		await page.close();
	});

	it('the frame, onboarding, settings, legal pages and contact form run without a violation', async () => {
		const { page, errors } = await desktopPage({});
		/** @type {unknown[]} */
		const sent = [];
		await page.route(`${settings.productSiteOrigin}/api/contact`, async (route) => {
			sent.push(JSON.parse(route.request().postData() ?? 'null'));
			await route.fulfill({
				status: 200,
				contentType: 'application/json',
				headers: { 'Access-Control-Allow-Origin': '*' },
				body: '{"success":true}'
			});
		});

		// The desktop program opens at the bare origin and is sent on to the application.
		await page.goto(site.origin + '/', { waitUntil: 'networkidle' });
		assert.equal(new URL(page.url()).pathname, '/app');
		const onboarding = page.getByRole('dialog');
		await onboarding.getByRole('button', { name: '次へ' }).click();
		await onboarding.getByRole('heading', { name: '主な機能' }).waitFor();
		await page.waitForTimeout(500);
		await onboarding.getByRole('button', { name: 'スキップ' }).click();
		await onboarding.waitFor({ state: 'detached' });

		await page.getByRole('switch', { name: 'テーマ切替' }).click();
		await page.getByRole('button', { name: 'サイドバーを折りたたむ' }).click();
		await page.getByRole('button', { name: 'サイドバーを展開' }).click();
		await page.getByRole('button', { name: 'カード検索' }).click();
		await page.getByRole('button', { name: 'フッターを開く' }).click();
		await page.getByText('このページで表示されているコンテンツ', { exact: false }).waitFor();

		await page.getByRole('button', { name: 'アプリ関連連絡' }).click();
		const dialog = page.getByRole('dialog', { name: 'アプリ関連連絡' });
		await dialog.getByLabel('メールアドレス').fill('judge@example.com');
		await dialog.getByLabel('メッセージ').fill('デスクトップから');
		await dialog.getByRole('button', { name: '送信する' }).click();
		await dialog.getByText('送信完了！').waitFor();
		await dialog.waitFor({ state: 'detached', timeout: 4000 });
		assert.deepEqual(sent, [
			{
				category: '不具合報告',
				email: 'judge@example.com',
				message: 'デスクトップから',
				turnstileToken: '',
				platform: settings.desktopPlatformWord,
				appVersion: '2026.9.6',
				website: ''
			}
		]);
		assert.deepEqual(await violations(page), []);

		for (const [query, heading] of [
			['faq', 'FAQ（よくある質問）'],
			['privacy', 'プライバシーポリシー'],
			['terms', '利用規約']
		]) {
			await page.goto(`${site.origin}/app?page=${query}`, { waitUntil: 'networkidle' });
			assert.equal(await page.getByRole('heading', { level: 1 }).innerText(), heading);
			assert.deepEqual(await violations(page), []);
		}

		await page.goto(`${site.origin}/app?page=settings`, { waitUntil: 'networkidle' });
		await page.getByRole('button', { name: 'アップデートを確認' }).click();
		await page.getByText('自動更新はまだ利用できません').waitFor();
		// The shipped desktop path is off: the check asks the program's updater for nothing.
		const calls = await page.evaluate(() => Reflect.get(Object(Reflect.get(window, '__QUILLET__')), 'calls'));
		assert.deepEqual(
			calls.filter((/** @type {{ cmd: string }} */ call) => call.cmd.startsWith('plugin:updater')),
			[]
		);
		assert.equal(await page.evaluate(() => document.documentElement.classList.contains('dark')), true);
		assert.deepEqual(await violations(page), []);
		assert.deepEqual(errors, []);
		await page.close();
	});
});
