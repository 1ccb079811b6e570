// The match log page in Chromium: the summary as a 15-column table on wide windows and as a
// list on narrow ones, and the name fields' length limit on narrow windows.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { openPage, seedStorage, seriousFindings, startSite } from './harness.js';


/** @type {Awaited<ReturnType<typeof startSite>>} */
let site;

before(async () => {
	site = await startSite();
});

after(async () => {
	await site?.stop();
});

/** A match at the second player's turn 2 with deck checked in the first player's turn 1. */
const record = {
	playerName: '後攻',
	playerTurn: 2,
	maxReachedTurn: 2,
	player1Name: '山田',
	aMemory: [{ checks: [true, false, false, false, false, true], abilities: [], sides: [6, 6], handCount: 5 }],
	handCounts: [5, 6]
};

/**
 * @param {{ width: number, height: number }} size
 * @param {string} [theme]
 */
async function matchLogPage(size, theme = 'light') {
	const { page, errors } = await openPage(site.context);
	await page.setViewportSize(size);
	await seedStorage(page, {
		'quillet-onboarding-completed': '1',
		'quillet-theme': theme,
		'quillet:match-log': JSON.stringify(record)
	});
	await page.goto(`${site.origin}/app?page=match-log`, { waitUntil: 'networkidle' });
	return { page, errors };
}

describe('the match log summary', () => {
	it('is a table of 15 columns on a wide window', async () => {
		const { page, errors } = await matchLogPage({ width: 1280, height: 900 });
		const table = page.locator('[data-summary-table]');
		assert.equal(await table.isVisible(), true);
		assert.equal(await page.locator('[data-summary-list]').isVisible(), false);
		assert.deepEqual(
			await table.locator('tbody tr').evaluateAll((rows) => rows.map((row) => row.children.length)),
			[15, 15]
		);
		assert.deepEqual(await table.locator('thead tr').first().locator('th').allInnerTexts(), ['山田\nデッキ確認済み', 'T', '後攻']);
		const turn1 = await table.locator('tbody tr[data-summary-turn="1"] td, tbody tr[data-summary-turn="1"] th').allInnerTexts();
		assert.deepEqual([turn1[5], turn1[6], turn1[7], turn1[13], turn1[14]], ['5', '6', '1', '0', '6']);
		assert.equal(await table.locator('tr[aria-current="true"]').getAttribute('data-summary-turn'), '2');
		assert.equal(await page.getByPlaceholder('先攻選手').getAttribute('maxlength'), null);
		assert.deepEqual(errors, []);
		await page.close();
	});

	it('is a list, newest turn first, on a narrow window', async () => {
		const { page, errors } = await matchLogPage({ width: 390, height: 844 });
		const list = page.locator('[data-summary-list]');
		assert.equal(await list.isVisible(), true);
		assert.equal(await page.locator('[data-summary-table]').isVisible(), false);
		assert.deepEqual(await list.locator('li').evaluateAll((items) => items.map((item) => item.dataset.summaryTurn)), ['2', '1']);
		const turn1 = await list.locator('li[data-summary-turn="1"]').innerText();
		assert.match(turn1, /^T1/);
		assert.match(turn1, /山田\s*デッキ確認済み/);
		assert.match(turn1, /手札数: 5\s*サイド: 6/);
		assert.equal(await list.locator('li[data-summary-turn="2"] [data-deck-badge]').count(), 0);
		assert.equal(await page.getByPlaceholder('先攻選手').getAttribute('maxlength'), '30');
		assert.deepEqual(errors, []);
		await page.close();
	});
});

describe('the match log page', () => {
	for (const { width, theme, confirm } of [
		{ width: 1280, theme: 'light', confirm: false },
		{ width: 1280, theme: 'dark', confirm: true },
		{ width: 390, theme: 'dark', confirm: false },
		{ width: 390, theme: 'light', confirm: true }
	]) {
		it(`has no serious or critical accessibility findings at ${width} px in the ${theme} theme${confirm ? ' with the clear confirmation open' : ''}`, async () => {
			const { page } = await matchLogPage({ width, height: 900 }, theme);
			await page.getByRole('button', { name: 'サポート' }).click();
			if (confirm) {
				await page.getByRole('button', { name: '記録をクリアする' }).click();
				await page.getByRole('dialog', { name: '試合記録を削除しますか？' }).waitFor();
			}
			assert.deepEqual(await seriousFindings(page), []);
			await page.close();
		});
	}
});
