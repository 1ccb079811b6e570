import { describe, expect, it } from 'vitest';
import { FakeClock, FakeVisibility, MemoryStore } from '$lib/testing/fakes';
import { ExtendedTableFeed } from './extended-tables';
import { RULING_LOG_KEY, extendedTables, readRulingLogText } from './extension-board';

/** A saved record as the ruling page writes it; `draft` fields override the extended R3 ruling. */
function ruling(table: string, draft: Record<string, unknown> = {}, record: Record<string, unknown> = {}) {
	return {
		id: `id-${table}`,
		type: 'ruling',
		matchType: 'R3',
		timestamp: 0,
		text: '',
		tableNumber: table.trim(),
		draft: { mode: 'ruling', roundType: 'round', round: '3', tableNumber: table, extension: 3, hasExtension: true, ...draft },
		...record
	};
}

describe('extended tables of a round', () => {
	it.each([
		{ name: 'one ruling', log: [ruling('12')], tables: [['12', 3]] },
		{
			name: 'several rulings at one table add up',
			log: [ruling('12', { extension: '2' }), ruling('5', { extension: 4 }), ruling('12 ', { extension: 3 })],
			tables: [['5', 4], ['12', 5]]
		},
		{ name: 'round typed as a number', log: [ruling('7', { round: 3 })], tables: [['7', 3]] },
		{ name: 'another round', log: [ruling('7', { round: '2' }), ruling('8', { round: 4 })], tables: [] },
		{ name: 'a tournament round of the same number', log: [ruling('7', { roundType: 'tournament' })], tables: [] },
		{ name: 'a memo', log: [ruling('7', { mode: 'memo' }, { type: 'memo' })], tables: [] },
		{ name: 'extension switched off', log: [ruling('7', { hasExtension: false })], tables: [] },
		{ name: 'minutes 0, empty or missing', log: [ruling('1', { extension: 0 }), ruling('2', { extension: '' }), ruling('3', { extension: null })], tables: [] },
		{ name: 'negative or unreadable minutes', log: [ruling('1', { extension: -2 }), ruling('2', { extension: 'abc' })], tables: [] },
		{ name: 'no round', log: [ruling('7', { round: null }), ruling('8', { round: '' })], tables: [] },
		{ name: 'a record of an older version without its form', log: [{ ...ruling('7'), draft: undefined }], tables: [] },
		{ name: 'entries that are not records', log: [null, 3, 'x', [], ruling('9')], tables: [['9', 3]] },
		{ name: 'table number from the form when the record lacks one', log: [ruling('　4 ', {}, { tableNumber: undefined })], tables: [['4', 3]] },
		{ name: 'a blank table', log: [ruling('  ')], tables: [] },
		{
			name: 'equal minutes order by table number',
			log: [ruling('10'), ruling('9'), ruling('A'), ruling('2', { extension: 1 })],
			tables: [['2', 1], ['9', 3], ['10', 3], ['A', 3]]
		},
		{
			name: 'full-width and ASCII digits are one table',
			log: [ruling('１２', { extension: 2 }), ruling('12', { extension: 1 })],
			tables: [['12', 3]]
		},
		{ name: 'fractions add up cleanly', log: [ruling('1', { extension: 0.1 }), ruling('1', { extension: 0.2 })], tables: [['1', 0.3]] }
	])('$name', ({ log, tables }) => {
		expect(extendedTables(log, 3).map((t) => [t.table, t.minutes])).toEqual(tables);
	});

	it.each([undefined, null, {}, 'text', 7])('a log that is not a list (%s) gives none', (log) => {
		expect(extendedTables(log, 3)).toEqual([]);
	});
});

describe('feed from the stored log', () => {
	function feed(log?: string) {
		const clock = new FakeClock();
		const kv = new MemoryStore(log === undefined ? {} : { [RULING_LOG_KEY]: log });
		const visibility = new FakeVisibility();
		const otherPages = new Set<(key: string | null) => void>();
		const source = new ExtendedTableFeed(clock, () => readRulingLogText(kv), extendedTables, visibility, (written) => {
			otherPages.add(written);
			return () => otherPages.delete(written);
		});
		/** Another page of the same origin writes the log, and the store tells this one. */
		const writeFromOtherPage = (text: string) => {
			kv.setItem(RULING_LOG_KEY, text);
			otherPages.forEach((written) => written(RULING_LOG_KEY));
		};
		return { clock, kv, visibility, writeFromOtherPage, otherPages, feed: source };
	}

	it.each([undefined, '', 'not json', '{"a":1}'])('an unreadable log (%s) gives no tables', (log) => {
		expect(feed(log).feed.tables(3)).toEqual([]);
	});

	it('follows new and deleted rulings within 3 s', () => {
		const { clock, kv, feed: source } = feed('[]');
		let changes = 0;
		const stop = source.watch(() => (changes += 1));
		kv.setItem(RULING_LOG_KEY, JSON.stringify([ruling('12')]));
		clock.advance(2999);
		expect(changes).toBe(0);
		clock.advance(1);
		expect(changes).toBe(1);
		expect(source.tables(3)).toEqual([{ table: '12', minutes: 3 }]);
		clock.advance(9000);
		expect(changes).toBe(1);
		kv.setItem(RULING_LOG_KEY, '[]');
		clock.advance(3000);
		expect(changes).toBe(2);
		expect(source.tables(3)).toEqual([]);
		stop();
		expect(clock.armed).toBe(0);
	});

	it('rests while the page is hidden, and looks at once when it is shown again', () => {
		const { clock, kv, visibility, otherPages, feed: source } = feed('[]');
		let changes = 0;
		const stop = source.watch(() => (changes += 1));
		visibility.hide();
		expect(clock.armed).toBe(0);
		kv.setItem(RULING_LOG_KEY, JSON.stringify([ruling('12')]));
		clock.advance(60_000);
		expect(changes).toBe(0);
		visibility.show();
		expect(changes).toBe(1);
		expect(clock.armed).toBe(1);
		stop();
		expect(clock.armed).toBe(0);
		expect(otherPages.size).toBe(0);
	});

	it('follows another page\'s writes at once, hidden or shown', () => {
		const { clock, visibility, writeFromOtherPage, feed: source } = feed('[]');
		let changes = 0;
		const stop = source.watch(() => (changes += 1));
		visibility.hide();
		writeFromOtherPage(JSON.stringify([ruling('12')]));
		expect(changes).toBe(1);
		expect(source.tables(3)).toEqual([{ table: '12', minutes: 3 }]);
		visibility.show();
		writeFromOtherPage('[]');
		expect(changes).toBe(2);
		clock.advance(3000);
		expect(changes).toBe(2);
		stop();
	});

	it('is gone on the next round', () => {
		const { feed: source } = feed(JSON.stringify([ruling('12')]));
		expect(source.tables(3)).toHaveLength(1);
		expect(source.tables(4)).toEqual([]);
	});

	it('hands out the same list for each round until the log changes', () => {
		const { kv, feed: source } = feed(JSON.stringify([ruling('12')]));
		const first = source.tables(3);
		expect(source.tables(3)).toBe(first);
		kv.setItem(RULING_LOG_KEY, JSON.stringify([ruling('12'), ruling('5')]));
		const second = source.tables(3);
		expect(second).not.toBe(first);
		expect(second).toEqual([{ table: '5', minutes: 3 }, { table: '12', minutes: 3 }]);
		// Rounds asked for in turn (the round on the counter and a called one) keep their lists.
		const fourth = source.tables(4);
		expect(fourth).toEqual([]);
		expect(source.tables(3)).toBe(second);
		expect(source.tables(4)).toBe(fourth);
	});

	it('a store that throws gives no tables', () => {
		const { kv, feed: source } = feed(JSON.stringify([ruling('12')]));
		kv.failing = true;
		expect(source.tables(3)).toEqual([]);
	});
});
