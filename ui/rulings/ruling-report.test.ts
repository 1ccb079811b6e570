import { describe, expect, it } from 'vitest';
import type { SavedFile } from '$lib/download';
import { FakeClock, MemoryStore } from '$lib/testing/fakes';
import { TIMER_STATE_KEY } from 'ui/timer/timer-record';
import { RULING_LOG_KEY, RULING_DRAFT_KEY, defaultDraft } from './ruling-record';
import { ERROR_MS, EXPORT_FAILED_MESSAGE, RulingReport, type FileSaver } from './ruling-report.svelte';

const T0 = Date.UTC(2026, 8, 6, 0, 5);

function setup(stored: Record<string, string> = {}, saveFile?: FileSaver) {
	const clock = new FakeClock(T0);
	const store = new MemoryStore(stored);
	let next = 0;
	const report = new RulingReport({ clock, store, timeZone: 'Asia/Tokyo', newId: () => `id-${++next}`, saveFile });
	const storedDraft = () => JSON.parse(store.values.get(RULING_DRAFT_KEY) ?? 'null') as unknown;
	const storedLog = () => JSON.parse(store.values.get(RULING_LOG_KEY) ?? 'null') as { id: string; text: string }[];
	return { clock, store, report, storedDraft, storedLog };
}

/** Fills a valid ruling for table `table` through the form's operations. */
function fillRuling(report: RulingReport, table = '12', penalty = '警告') {
	report.setField('tableNumber', table);
	report.setPlayerField(0, 'name', 'A');
	report.setPlayerField(0, 'penalty', penalty);
	report.setField('classification', '1-5 処理忘れ');
}

describe('the form', () => {
	it('stores the draft when opened and after every change', () => {
		const { report, storedDraft } = setup({ [TIMER_STATE_KEY]: '{"round":3}', [RULING_DRAFT_KEY]: '{"round":null,"tableNumber":"7"}' });
		expect(storedDraft()).toEqual({ ...defaultDraft(3), tableNumber: '7' });
		report.setField('tableNumber', '7 ');
		report.setPlayerField(0, 'note', 'n');
		report.setField('round', null);
		expect(storedDraft()).toMatchObject({ tableNumber: '7 ', round: null, players: [{ name: '', penalty: '', note: 'n' }] });
	});

	it('keeps 1 to 4 player rows and removes by position', () => {
		const { report } = setup();
		report.removePlayer(0);
		expect(report.draft.players).toHaveLength(1);
		for (const _ of [1, 2, 3, 4]) report.addPlayer();
		expect(report.draft.players).toHaveLength(4);
		['', 'B', 'C', 'D'].forEach((name, i) => report.setPlayerField(i, 'name', name));
		report.removePlayer(1);
		expect(report.draft.players.map((p) => p.name)).toEqual(['', 'C', 'D']);
	});

	it('shows a refused save for 3 seconds, and clears it on any change', () => {
		const { report, clock, storedLog } = setup();
		expect(report.save()).toBeNull();
		expect(report.errorMessage).toBe('卓番を入力してください');
		clock.advance(ERROR_MS - 1);
		expect(report.errorMessage).not.toBe('');
		clock.advance(1);
		expect(report.errorMessage).toBe('');

		report.save();
		report.setField('tableNumber', '1');
		expect(report.errorMessage).toBe('');
		expect(storedLog()).toBeNull();
	});
});

describe('saving and editing', () => {
	it('saves at the front, opens the record and resets the form but for mode, round type and round', () => {
		const { report, store, storedLog, storedDraft } = setup({ [TIMER_STATE_KEY]: '{"round":2}' });
		fillRuling(report);
		report.setField('roundType', 'tournament');
		report.setField('hasExtension', true);
		expect(report.save()).toBe('id-1');

		store.values.set(TIMER_STATE_KEY, '{"round":3}');
		report.setField('mode', 'memo');
		report.setField('tableNumber', '5');
		report.setField('memoText', 'メモ');
		expect(report.save()).toBe('id-2');

		expect(storedLog().map((record) => record.id)).toEqual(['id-2', 'id-1']);
		expect(storedLog()[1]?.text.split('\n')[0]).toBe('T2｜卓番: 12｜延長 +3分');
		expect(report.openId).toBe('id-2');
		expect(storedDraft()).toEqual({ ...defaultDraft(3), mode: 'memo', roundType: 'tournament' });
	});

	it('updates an opened record in place and leaves edit mode', () => {
		const { report, clock, storedLog } = setup();
		fillRuling(report, '1');
		report.save();
		fillRuling(report, '2');
		report.save();
		report.loadIntoForm('id-1');
		expect(report.editingId).toBe('id-1');
		expect(report.draft.tableNumber).toBe('1');

		clock.advance(60_000);
		report.setPlayerField(0, 'penalty', '敗北');
		expect(report.save()).toBe('id-1');
		expect(report.editingId).toBeNull();
		expect(report.records.map((r) => [r.id, r.timestamp])).toEqual([
			['id-2', T0],
			['id-1', T0 + 60_000]
		]);
		expect(storedLog()[1]?.text).toContain('A選手 敗北');
	});

	it('edits a copy: the stored record changes only when saved', () => {
		const { report } = setup();
		fillRuling(report);
		report.save();
		report.loadIntoForm('id-1');
		report.setPlayerField(0, 'name', 'Z');
		expect(report.records[0]?.draft?.players[0]?.name).toBe('A');
		report.cancelEdit();
		expect(report.editingId).toBeNull();
		expect(report.draft.tableNumber).toBe('');
		expect(report.records[0]?.draft?.players[0]?.name).toBe('A');
	});

	it('ignores records without a draft', () => {
		const { report } = setup({ [RULING_LOG_KEY]: '[{"id":"old","text":"R1｜卓番: 1"}]' });
		report.loadIntoForm('old');
		expect(report.editingId).toBeNull();
	});

	it.each([
		{ name: 'deleted', remove: (report: RulingReport) => report.deleteRecord('id-1') },
		{ name: 'deleted with all others', remove: (report: RulingReport) => report.deleteAll() }
	])('keeps the edited form when its record is $name, and saves it as new', ({ remove }) => {
		const { report, storedLog } = setup();
		fillRuling(report);
		report.save();
		report.loadIntoForm('id-1');
		report.setField('tableNumber', '99');
		remove(report);
		expect(report.editingId).toBeNull();
		expect(report.draft.tableNumber).toBe('99');
		expect(report.save()).toBe('id-2');
		expect(storedLog().map((record) => record.id)).toEqual(['id-2']);
	});

	it('closes the open record when it is deleted', () => {
		const { report, storedLog } = setup();
		fillRuling(report);
		report.save();
		expect(report.openId).toBe('id-1');
		report.deleteRecord('id-1');
		expect(report.openId).toBeNull();
		expect(storedLog()).toEqual([]);
	});

	it('warns when the store refuses the log', () => {
		const { report, store } = setup();
		store.failing = true;
		fillRuling(report);
		report.save();
		expect(report.storeFailed).toBe(true);
		expect(report.records).toHaveLength(1);
		store.failing = false;
		report.deleteAll();
		expect(report.storeFailed).toBe(false);
	});
});

describe('CSV export', () => {
	const withRecord = (result: SavedFile | Error) => {
		const calls: [string, string, string][] = [];
		const saver: FileSaver = (name, text, type) => {
			calls.push([name, text, type]);
			return result instanceof Error ? Promise.reject(result) : Promise.resolve(result);
		};
		const { report } = setup({}, saver);
		fillRuling(report);
		report.save();
		return { report, calls };
	};

	it.each([
		{ result: { ok: true, location: '/home/judge/Downloads/x.csv' } as const, message: '保存しました: /home/judge/Downloads/x.csv' },
		{ result: { ok: true, location: null } as const, message: 'quillet-rulings-20260906-0905.csv をダウンロードしました' },
		{ result: { ok: false, message: '書き込めません' } as const, message: '書き込めません' },
		{ result: new Error('boom'), message: EXPORT_FAILED_MESSAGE }
	])('reports $message', async ({ result, message }) => {
		const { report, calls } = withRecord(result);
		await report.exportCsv();
		expect(report.exportStatus).toMatchObject({ message });
		expect(calls).toHaveLength(1);
		expect(calls[0]?.[0]).toBe('quillet-rulings-20260906-0905.csv');
		expect(calls[0]?.[1].startsWith('\uFEFF種別,')).toBe(true);
		expect(calls[0]?.[2]).toBe('text/csv');
	});

	it('exports nothing from an empty log', async () => {
		const calls: string[] = [];
		const { report } = setup({}, (name) => {
			calls.push(name);
			return Promise.resolve({ ok: true, location: null });
		});
		await report.exportCsv();
		expect(calls).toEqual([]);
	});
});
