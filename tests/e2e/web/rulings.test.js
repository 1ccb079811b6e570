// The ruling page in Chromium: the form's controls and their rules, the record list, the
// delete-all confirmation, the CSV export as a real download, and an unreadable stored log.
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { after, before, describe, it } from 'node:test';
import { openPage, seedStorage, seriousFindings, startSite } from './harness.js';

const DONE = { 'quillet-onboarding-completed': '1' };
const LOG_KEY = 'quillet:ruling-log';
const DRAFT_KEY = 'quillet:ruling-draft';

/** @type {Awaited<ReturnType<typeof startSite>>} */
let site;

before(async () => {
	site = await startSite();
});

after(async () => {
	await site?.stop();
});

/** @param {Record<string, string>} [stored] */
async function rulingPage(stored = {}, width = 1280) {
	const { page, errors } = await openPage(site.context);
	await page.setViewportSize({ width, height: 900 });
	await seedStorage(page, { ...DONE, ...stored });
	await page.goto(`${site.origin}/app?page=ruling-report`, { waitUntil: 'networkidle' });
	const main = page.locator('main');
	return {
		page,
		errors,
		main,
		form: main.locator('[data-ruling-form]'),
		list: main.locator('[data-ruling-list]'),
		saveButton: main.locator('[data-save-ruling]')
	};
}

/** @param {import('playwright-core').Page} page */
const stored = (page, /** @type {string} */ key) => page.evaluate((k) => localStorage.getItem(k), key);

/** @param {import('playwright-core').Locator} form */
async function fillRuling(form, table = '12') {
	await form.locator('[data-field="tableNumber"]').fill(table);
	await form.locator('[data-player-field="name"]').first().fill('A');
	await form.locator('[data-player-field="penalty"]').first().selectOption('警告');
	await form.locator('[data-field="classification"]').selectOption('1-5 処理忘れ');
}

describe('the ruling form', () => {
	it('starts fresh, saves a ruling at the top of the list and clears the form but for the round', async () => {
		const { page, errors, main, form, list, saveButton } = await rulingPage({ 'quillet:timer-state': '{"round":4}' });
		assert.equal(await form.getByRole('tab', { selected: true }).innerText(), '裁定');
		assert.equal(await form.getByRole('button', { name: 'ラウンド', pressed: true }).count(), 1);
		assert.equal(await form.locator('[data-field="round"]').inputValue(), '4');
		assert.equal(await form.getByRole('switch').getAttribute('aria-checked'), 'false');
		assert.equal(await form.getByRole('button', { name: '選手を削除' }).count(), 0);
		assert.equal(await saveButton.isDisabled(), true);
		assert.match(await list.innerText(), /まだ入力がありません\s*裁定やメモを記録するとここに表示されます/);
		assert.equal(await list.getByRole('button', { name: 'CSVで保存' }).isDisabled(), true);

		await fillRuling(form);
		await form.getByRole('switch').click();
		await form.locator('[data-field="extension"]').fill('5');
		await saveButton.click();

		const entry = list.locator('[data-record-id]').first();
		assert.equal(await entry.locator('[data-record-heading]').getAttribute('aria-expanded'), 'true');
		assert.equal(
			await entry.locator('[data-record-text]').innerText(),
			'R4｜卓番: 12｜延長 +5分\n\nA選手 警告\n\n裁定分類：1-5 処理忘れ\n\n事象：後ほど記入\n\n修復：後ほど記入'
		);
		assert.equal(await main.locator('[data-heading-count]').innerText(), '(1件)');
		assert.equal(await list.locator('[data-list-count]').innerText(), '(1件)');
		assert.equal(await form.locator('[data-field="tableNumber"]').inputValue(), '');
		assert.equal(await form.locator('[data-field="round"]').inputValue(), '4');
		assert.equal(await form.getByRole('switch').getAttribute('aria-checked'), 'false');
		assert.equal(JSON.parse((await stored(page, DRAFT_KEY)) ?? '{}').tableNumber, '');
		assert.deepEqual(errors, []);
		await page.close();
	});

	it('keeps each mode’s fields across switches, and the arrow keys move between the tabs', async () => {
		const { page, errors, form } = await rulingPage();
		await form.locator('[data-field="incident"]').fill('事象メモ');
		const rulingTab = form.getByRole('tab', { name: '裁定' });
		await rulingTab.focus();
		await page.keyboard.press('ArrowRight');
		const memoTab = form.getByRole('tab', { name: 'メモ' });
		assert.equal(await memoTab.getAttribute('aria-selected'), 'true');
		assert.equal(await memoTab.evaluate((tab) => tab === document.activeElement), true);
		assert.equal(await rulingTab.getAttribute('tabindex'), '-1');
		for (const field of ['incident', 'remedy', 'classification', 'extension']) {
			assert.equal(await form.locator(`[data-field="${field}"]`).count(), 0, field);
		}
		assert.equal(await form.getByRole('switch').count(), 0);
		assert.equal(await form.locator('[data-player-field="penalty"]').count(), 0);
		await form.locator('[data-field="memoText"]').fill('観察');

		await memoTab.focus();
		await page.keyboard.press('ArrowLeft');
		assert.equal(await rulingTab.getAttribute('aria-selected'), 'true');
		assert.equal(await form.locator('[data-field="incident"]').inputValue(), '事象メモ');
		await rulingTab.click();
		await page.keyboard.press('ArrowLeft');
		assert.equal(await form.locator('[data-field="memoText"]').inputValue(), '観察');
		assert.deepEqual(errors, []);
		await page.close();
	});

	it('limits the player blocks to 1 to 4, and waits for the words of "その他"', async () => {
		const { page, errors, form, saveButton } = await rulingPage();
		const add = form.getByRole('button', { name: '選手を追加' });
		for (let i = 0; i < 3; i++) await add.click();
		assert.equal(await form.locator('[data-player-block]').count(), 4);
		assert.equal(await add.count(), 0);
		assert.equal(await form.getByRole('combobox', { name: '選手4のペナルティ' }).count(), 1);
		await form.getByRole('button', { name: '選手を削除' }).first().click();
		assert.equal(await add.count(), 1);
		while ((await form.locator('[data-player-block]').count()) > 1) {
			await form.getByRole('button', { name: '選手を削除' }).first().click();
		}
		assert.equal(await form.getByRole('button', { name: '選手を削除' }).count(), 0);

		await fillRuling(form);
		assert.equal(await saveButton.isDisabled(), false);
		await form.locator('[data-field="classification"]').selectOption('その他');
		const custom = form.getByPlaceholder('その他の内容を入力');
		await custom.fill('\u3000  ');
		assert.equal(await saveButton.isDisabled(), true);
		await custom.fill(' 汚れ ');
		// Enter ends editing in a one-line field and never saves.
		await custom.press('Enter');
		assert.equal(await custom.evaluate((field) => field === document.activeElement), false);
		assert.equal(await stored(page, LOG_KEY), null);
		assert.equal(await saveButton.isDisabled(), false);
		assert.deepEqual(errors, []);
		await page.close();
	});
});

describe('the record list', () => {
	const record = (/** @type {string} */ id, /** @type {string} */ table, /** @type {Record<string, unknown>} */ fields = {}) => ({
		id,
		type: 'memo',
		matchType: '',
		timestamp: Date.UTC(2026, 8, 6, 0, 5),
		text: `卓番: ${table}\n\nメモ${id}`,
		tableNumber: table,
		...fields
	});

	it('shows a long log fifty entries at a time, newest first, with the rest a click away', async () => {
		const log = Array.from({ length: 120 }, (_, i) => record(`r${119 - i}`, String(119 - i)));
		const { page, errors, list } = await rulingPage({ [LOG_KEY]: JSON.stringify(log) });
		const entries = list.locator('[data-record-id]');
		const more = list.locator('[data-show-more]');
		assert.match(await list.innerText(), /\(120件\)/);
		for (const [shown, rest] of [
			[50, '残り70件'],
			[100, '残り20件']
		]) {
			assert.equal(await entries.count(), shown);
			assert.equal(await more.innerText(), `さらに表示（${rest}）`);
			await more.click();
		}
		assert.equal(await entries.count(), 120);
		assert.equal(await more.count(), 0);
		assert.deepEqual(
			[await entries.first().getAttribute('data-record-id'), await entries.last().getAttribute('data-record-id')],
			['r119', 'r0']
		);
		assert.deepEqual(errors, []);
		await page.close();
	});

	it('edits a record in place, deletes one at once and asks before deleting all', async () => {
		const log = [record('b', '2'), record('a', '1', { draft: { mode: 'memo', tableNumber: '1', memoText: 'メモa' } })];
		const { page, errors, form, list, saveButton } = await rulingPage({ [LOG_KEY]: JSON.stringify(log) });
		const entries = list.locator('[data-record-id]');
		assert.equal(await entries.count(), 2);
		assert.equal(await entries.nth(1).locator('[data-record-badge]').innerText(), 'メモ');
		assert.equal(await entries.nth(1).locator('[data-record-table]').innerText(), '1卓');

		await entries.nth(1).locator('[data-record-heading]').click();
		// A record without its form can't be edited.
		await entries.nth(0).locator('[data-record-heading]').click();
		assert.equal(await entries.nth(1).locator('[data-record-details]').count(), 0);
		assert.equal(await list.getByRole('button', { name: '修正' }).count(), 0);
		await entries.nth(1).locator('[data-record-heading]').click();
		await list.getByRole('button', { name: '修正' }).click();
		assert.equal(await form.locator('[data-edit-banner]').innerText(), 'ログを編集中\nキャンセル');
		await form.locator('[data-field="tableNumber"]').fill('7');
		assert.equal(await saveButton.innerText(), '更新して保存');
		await saveButton.click();
		assert.equal(await form.locator('[data-edit-banner]').count(), 0);
		assert.deepEqual(
			JSON.parse((await stored(page, LOG_KEY)) ?? '[]').map((/** @type {{ id: string, tableNumber: string }} */ r) => [r.id, r.tableNumber]),
			[
				['b', '2'],
				['a', '7']
			]
		);
		assert.equal(await entries.nth(1).locator('[data-record-details]').count(), 1);

		await list.getByRole('button', { name: '削除', exact: true }).click();
		assert.equal(await entries.count(), 1);

		await list.getByRole('button', { name: 'すべて削除' }).click();
		const dialog = page.getByRole('dialog');
		assert.match(await dialog.innerText(), /ログをすべて削除[\s\S]*すべての報告ログを削除します。この操作は元に戻せません。/);
		await dialog.getByRole('button', { name: 'キャンセル' }).click();
		await dialog.waitFor({ state: 'detached' });
		assert.equal(await entries.count(), 1);
		await list.getByRole('button', { name: 'すべて削除' }).click();
		await page.getByRole('dialog').getByRole('button', { name: '削除', exact: true }).click();
		await list.locator('[data-empty-state]').waitFor();
		assert.equal(await stored(page, LOG_KEY), '[]');
		assert.deepEqual(errors, []);
		await page.close();
	});
});

describe('the CSV export', () => {
	it('downloads every readable record, newest first, as UTF-8 with a byte-order mark', async () => {
		const at = Date.UTC(2026, 8, 6, 0, 5);
		const draft = {
			mode: 'ruling',
			roundType: 'round',
			round: 3,
			tableNumber: '12',
			extension: 3,
			hasExtension: true,
			players: [{ name: '=HYPERLINK("x")', penalty: '警告', note: '見逃し, 2回' }],
			classification: '1-5 処理忘れ',
			customClassification: '',
			incident: '山札を\n崩した',
			remedy: '',
			memoText: ''
		};
		const log = [
			{ id: 'new', type: 'ruling', matchType: 'R3', timestamp: at + 60_000, text: 'x', tableNumber: '12', draft },
			'not a record',
			{ id: 'old', type: 'memo', matchType: 'T1', timestamp: at, text: 'T1｜卓番: 5\n\n古いメモ', tableNumber: '5' }
		];
		const { page, errors, list } = await rulingPage({ [LOG_KEY]: JSON.stringify(log) });
		const [download] = await Promise.all([page.waitForEvent('download'), list.getByRole('button', { name: 'CSVで保存' }).click()]);
		assert.match(download.suggestedFilename(), /^quillet-rulings-\d{8}-\d{4}\.csv$/);
		const bytes = await readFile(await download.path());
		assert.deepEqual([...bytes.subarray(0, 3)], [0xef, 0xbb, 0xbf]);

		// The page and these lines see the same system time zone.
		const local = (/** @type {number} */ ms) => {
			const d = new Date(ms);
			const two = (/** @type {number} */ n) => String(n).padStart(2, '0');
			return `${d.getFullYear()}-${two(d.getMonth() + 1)}-${two(d.getDate())} ${two(d.getHours())}:${two(d.getMinutes())}`;
		};
		assert.equal(
			bytes.subarray(3).toString('utf8'),
			[
				'種別,ラウンド,卓番,選手1,ペナルティ1,備考1,選手2,ペナルティ2,備考2,選手3,ペナルティ3,備考3,選手4,ペナルティ4,備考4,裁定分類,延長(分),事象,修復,メモ,記録日時',
				`裁定,R3,12,"'=HYPERLINK(""x"")",警告,"見逃し, 2回",,,,,,,,,,1-5 処理忘れ,3,"山札を\n崩した",,,${local(at + 60_000)}`,
				`メモ,T1,5,,,,,,,,,,,,,,,,,古いメモ,${local(at)}`,
				''
			].join('\r\n')
		);
		await list.locator('[data-export-status="done"]').waitFor();
		assert.match(await list.locator('[data-export-status]').innerText(), /^quillet-rulings-\d{8}-\d{4}\.csv をダウンロードしました$/);
		assert.deepEqual(errors, []);
		await page.close();
	});
});

describe('an unreadable stored log', () => {
	it('shows an empty list and keeps the stored text under a backup key before the first save', async () => {
		const { page, errors, form, list, saveButton } = await rulingPage({ [LOG_KEY]: '{"broken": [' });
		await list.locator('[data-empty-state]').waitFor();
		await fillRuling(form);
		await saveButton.click();
		const keys = await page.evaluate(() => Object.keys(localStorage).filter((key) => key.startsWith('quillet:ruling-log-backup-')));
		assert.equal(keys.length, 1);
		assert.equal(await stored(page, keys[0] ?? ''), '{"broken": [');
		assert.equal(JSON.parse((await stored(page, LOG_KEY)) ?? '[]').length, 1);
		assert.deepEqual(errors, []);
		await page.close();
	});
});

describe('accessibility', () => {
	for (const { theme, width } of [
		{ theme: 'light', width: 1280 },
		{ theme: 'dark', width: 375 }
	]) {
		it(`has no serious or critical findings with an open record and the edit banner (${theme}, ${width} px)`, async () => {
			const { page, errors, list } = await rulingPage({ 'quillet-theme': theme }, width);
			const form = page.locator('[data-ruling-form]');
			await fillRuling(form);
			await form.getByRole('switch').click();
			await form.locator('[data-save-ruling]').click();
			await list.getByRole('button', { name: '修正' }).click();
			await form.locator('[data-field="classification"]').selectOption('その他');
			assert.deepEqual(await seriousFindings(page), []);
			await form.getByRole('tab', { name: 'メモ' }).click();
			await list.getByRole('button', { name: 'すべて削除' }).click();
			await page.getByRole('dialog').waitFor();
			assert.deepEqual(await seriousFindings(page), []);
			assert.deepEqual(errors, []);
			await page.close();
		});
	}
});
