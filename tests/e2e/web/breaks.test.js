// The break page in Chromium: the narrow layout of the web edition and the wide one, the counts
// and captions as names and rounds are typed, generation, swapping by tapping, and reset.
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { after, before, describe, it } from 'node:test';
import { openPage, seedStorage, startSite } from './harness.js';

const AXE = createRequire(import.meta.url).resolve('axe-core/axe.min.js');
const DONE = { 'quillet-onboarding-completed': '1' };
const KEY = 'quillet:break-schedule';

/** @type {Awaited<ReturnType<typeof startSite>>} */
let site;

before(async () => {
	site = await startSite();
});

after(async () => {
	await site?.stop();
});

/**
 * @param {{ width: number, height: number }} viewport
 * @param {Record<string, string>} [stored]
 */
async function breakPage(viewport, stored = DONE) {
	const { page, errors } = await openPage(site.context);
	await page.setViewportSize(viewport);
	await seedStorage(page, stored);
	await page.goto(`${site.origin}/app?page=break-manager`, { waitUntil: 'networkidle' });
	return { page, errors, main: page.locator('main') };
}

/** @param {import('playwright-core').Page} page */
const stored = (page) => page.evaluate((key) => localStorage.getItem(key), KEY);

/** Round cards as [heading, names…]. @param {import('playwright-core').Locator} main */
const cards = (main) =>
	main.locator('[data-round-card]').evaluateAll((nodes) =>
		nodes.map((node) => [
			node.querySelector('h2')?.textContent?.trim(),
			...[...node.querySelectorAll('button')].map((button) => button.textContent?.trim())
		])
	);

/** @param {import('playwright-core').Locator} locator */
const box = async (locator) => {
	const rect = await locator.boundingBox();
	assert.ok(rect);
	return rect;
};

describe('the break page', () => {
	it('on a narrow screen: counts, captions, generation, a swap and reset', async () => {
		const { page, errors, main } = await breakPage({ width: 390, height: 844 });
		const generate = main.getByRole('button', { name: '生成', exact: true });
		await main.getByText('休憩スケジュール未作成').waitFor();
		assert.equal(await generate.isDisabled(), true);

		const names = main.getByLabel('スタッフ名（カンマまたは改行で区切り）');
		await names.fill('A, B\nC');
		assert.equal((await main.getByRole('heading', { level: 1 }).textContent())?.replace(/\s+/g, ' ').trim(), '休憩管理 (3名)');
		await main.getByText('3名のスタッフ').waitFor();
		assert.match(await main.locator('[data-round-caption]').innerText(), /ラウンド範囲\s*\| 5ラウンド分の休憩枠/);
		await main.getByText('全5枠を3名で均等に割り当て').waitFor();

		// A start above the end leaves no rounds: no caption part, no generation.
		const start = main.getByLabel('開始ラウンド');
		const end = main.getByLabel('終了ラウンド');
		await start.fill('5');
		await end.fill('4');
		await end.press('Enter');
		assert.equal(await main.locator('[data-round-caption]').innerText(), 'ラウンド範囲');
		assert.equal(await generate.isDisabled(), true);
		// An emptied field keeps its round once editing ends.
		await start.fill('');
		await start.press('Enter');
		assert.equal(await start.inputValue(), '5');
		await start.fill('2');
		await end.fill('6');
		await end.blur();

		assert.equal(await stored(page), null, 'nothing is stored before the first rota');
		await main.getByRole('switch', { name: '複数休憩を有効にする' }).click();
		await generate.click();
		await main.getByRole('button', { name: '再生成' }).waitFor();
		const rota = await cards(main);
		assert.deepEqual(rota.map((card) => card[0]), ['R2', 'R3', 'R4', 'R5', 'R6']);
		assert.ok(rota.every((card) => card.length === 2), JSON.stringify(rota));
		const record = JSON.parse((await stored(page)) ?? 'null');
		assert.deepEqual(Object.keys(record), ['namesInput', 'roundStart', 'roundEnd', 'multiBreak', 'schedule']);
		assert.equal(record.multiBreak, true);

		// The schedule panel follows the input panel on a narrow screen.
		const input = await box(main.locator('[data-break-input]'));
		const schedule = await box(main.locator('[data-break-schedule]'));
		assert.ok(schedule.y >= input.y + input.height, 'the panels stack');
		assert.ok(await page.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth), 'nothing overflows sideways');

		// Tap, tap again: deselected without a change.
		const first = main.locator('[data-round-card="2"] button');
		const firstName = (await first.innerText()).trim();
		await first.click();
		await main.locator('[data-swap-banner]').getByText(firstName).waitFor();
		assert.equal(await first.getAttribute('aria-pressed'), 'true');
		assert.equal(await first.getAttribute('aria-label'), `${firstName}を選択解除`);
		await first.click();
		assert.equal(await main.locator('[data-swap-banner]').count(), 0);
		assert.deepEqual(await cards(main), rota);

		// Tap two people: they trade rounds, and the record follows with its entries in place.
		const other = main.locator('[data-round-card="3"] button');
		const otherName = (await other.innerText()).trim();
		await first.click();
		await other.click();
		const swapped = await cards(main);
		assert.deepEqual(swapped[0], ['R2', otherName]);
		assert.deepEqual(swapped[1], ['R3', firstName]);
		const rounds = JSON.parse((await stored(page)) ?? 'null').schedule.slice(0, 2).map((/** @type {any} */ e) => [e.name, e.round]);
		assert.deepEqual(rounds, [[firstName, 3], [otherName, 2]]);

		await main.getByRole('button', { name: 'リセット' }).click();
		await main.getByText('休憩スケジュール未作成').waitFor();
		assert.equal(await stored(page), null);
		assert.equal(await names.inputValue(), '');
		assert.deepEqual([await start.inputValue(), await end.inputValue()], ['2', '6']);
		assert.deepEqual(errors, []);
		await page.close();
	});

	it('on a wide screen puts the panels side by side and reopens the stored rota', async () => {
		const record = {
			namesInput: 'A, B, C, D',
			roundStart: 3,
			roundEnd: 5,
			multiBreak: false,
			schedule: [{ name: 'B', round: 4 }, { name: 'A', round: 3 }, { name: 'C', round: 4 }, { name: 'D', round: 2 }]
		};
		const { page, errors, main } = await breakPage({ width: 1280, height: 900 }, { ...DONE, [KEY]: JSON.stringify(record) });
		assert.deepEqual(await cards(main), [['R3', 'A'], ['R4', 'B', 'C'], ['R5']]);
		assert.equal((await main.locator('[data-round-card="5"]').innerText()).replace(/\s+/g, ' '), 'R5 —');
		const input = await box(main.locator('[data-break-input]'));
		const schedule = await box(main.locator('[data-break-schedule]'));
		assert.equal(Math.round(schedule.y), Math.round(input.y));
		assert.ok(schedule.x >= input.x + input.width);
		await main.getByText('休憩スケジュールを他のアプリで共有').waitFor();
		assert.deepEqual(errors, []);
		await page.close();
	});

	for (const { width, theme } of [
		{ width: 390, theme: 'dark' },
		{ width: 1280, theme: 'light' }
	]) {
		it(`has no serious accessibility findings at ${width} px in the ${theme} theme with a selection`, async () => {
			const record = { namesInput: 'A, B', schedule: [{ name: 'A', round: 2 }, { name: 'B', round: 3 }] };
			const seed = { ...DONE, 'quillet-theme': theme, [KEY]: JSON.stringify(record) };
			const { page, main } = await breakPage({ width, height: 900 }, seed);
			await main.locator('[data-round-card="2"] button').click();
			await page.addScriptTag({ path: AXE });
			const findings = await page.evaluate(async () => {
				// @ts-expect-error axe is the script just added
				const result = await window.axe.run(document, { resultTypes: ['violations'] });
				return result.violations
					.filter((/** @type {any} */ v) => v.impact === 'serious' || v.impact === 'critical')
					.map((/** @type {any} */ v) => `${v.id}: ${v.nodes.map((/** @type {any} */ n) => n.target.join(' ')).join(', ')}`);
			});
			assert.deepEqual(findings, []);
			await page.close();
		});
	}
});
