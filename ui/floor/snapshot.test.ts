import { describe, expect, it } from 'vitest';
import { FakeClock, MemoryStore } from '$lib/testing/fakes';
import { loadHallSource, readHall, type HallReading } from 'ui/display/hall-reading';
import { TimerStore } from 'ui/timer/timer-store.svelte';
import type { BreakEntry } from 'ui/breaks/break-record';
import { msToNextFloorChange, readFloor, type FloorReading } from './floor-reading';
import { buildSnapshot, readSnapshot, sameContent, type FloorSnapshot } from './snapshot';

const T0 = Date.UTC(2026, 8, 6, 9, 0, 0);
const PREFS_KEY = 'quillet:notification-prefs';

const ruling = (table: string, extension: number, round: number) => ({
	id: `id-${table}-${round}`,
	type: 'ruling',
	timestamp: 0,
	text: `卓${table} 山田太郎 警告 メモ本文`,
	tableNumber: table,
	players: [{ name: '山田太郎', penalty: '警告', note: 'メモ本文' }],
	draft: { mode: 'ruling', roundType: 'round', round: String(round), tableNumber: table, extension, hasExtension: true, memoText: 'メモ本文' }
});

/** The main window at round 3 with a one-minute advance notice and three extended tables, two of this round. */
function mainWindow() {
	const clock = new FakeClock(T0);
	const store = new MemoryStore({
		[PREFS_KEY]: JSON.stringify({ version: 2, enabled: true, secondsBefore: 60, muted: false, haptics: true }),
		'quillet:ruling-log': JSON.stringify([ruling('12', 3, 3), ruling('5', 1, 3), ruling('9', 2, 2)])
	});
	const timer = new TimerStore({ clock, store });
	timer.round = 2;
	return { clock, store, timer };
}

type Steps = (world: ReturnType<typeof mainWindow>) => void;

/** What both screens show, compactly. */
const hallFace = (reading: HallReading) => ({
	round: reading.round,
	main: reading.main.text,
	subs: reading.subs.map((sub) => sub.reading.text),
	look: reading.look,
	overtime: reading.overtime,
	extensions: reading.extensions.map(({ table, round, minutes, endsAt }) => ({ table, round, minutes, endsAt }))
});
const floorFace = (reading: FloorReading) => ({
	round: reading.round,
	main: reading.main.reading.text,
	subs: reading.subs.map((sub) => sub.reading.text),
	look: reading.look,
	overtime: reading.overtime,
	extensions: reading.extensions.map(({ table, round, minutes, endsAt }) => ({ table, round, minutes, endsAt }))
});

describe('the floor snapshot read back on a phone', () => {
	// Each case leaves the main window in a state, publishes, then compares the phone's reading of
	// that one snapshot with the hall display's reading of the store at later instants.
	const cases: { name: string; steps: Steps; later: number[] }[] = [
		{ name: 'a round never started', steps: () => {}, later: [0, 60_000] },
		{
			name: 'a running round, across whole seconds',
			steps: ({ clock, timer }) => {
				timer.round = 3;
				timer.start();
				clock.advance(10_300);
			},
			later: [0, 699, 700, 701, 5_000, 600_000]
		},
		{
			name: 'a running round into its warning, its end and overtime',
			steps: ({ clock, timer }) => {
				timer.round = 3;
				timer.start();
				clock.advance(1_430_000);
			},
			later: [0, 9_999, 10_000, 69_999, 70_000, 70_001, 200_500]
		},
		{
			name: 'a paused round stands still',
			steps: ({ clock, timer }) => {
				timer.start();
				clock.advance(123_400);
				timer.stop();
			},
			later: [0, 1_000, 3_600_000]
		},
		{
			name: 'a round stopped after its time was called counts its overtime on',
			steps: ({ clock, timer }) => {
				timer.round = 3;
				timer.start();
				clock.advance(1_520_250);
				timer.recordTimeCalled();
				timer.stop();
			},
			later: [0, 749, 750, 30_000, 200_000]
		},
		{
			name: 'a short limit leaves sub-timers disabled',
			steps: ({ clock, timer }) => {
				timer.setBase(240);
				timer.start();
				clock.advance(30_000);
			},
			later: [0, 70_000, 250_000]
		},
		{
			name: 'the next round, with the called round’s tables playing on',
			steps: ({ clock, timer }) => {
				timer.round = 3;
				timer.start();
				clock.advance(1_505_000);
				timer.reset();
			},
			later: [0, 54_999, 55_000, 175_000, 300_000]
		}
	];

	it.each(cases)('$name: the same figures, looks and tables as the hall display', ({ steps, later }) => {
		const world = mainWindow();
		steps(world);
		const publishedAt = world.clock.now();
		const source = loadHallSource(world.store, publishedAt);
		const snapshot = readSnapshot(JSON.parse(JSON.stringify(buildSnapshot({ hall: source, rota: [] }, publishedAt))));
		expect(snapshot).not.toBeNull();
		for (const after of later) {
			const at = publishedAt + after;
			expect(floorFace(readFloor(snapshot!, at)), `${after} ms after publishing`).toEqual(hallFace(readHall(source, at)));
		}
	});

	it('marks a table whose end has passed and drops an earlier round’s once it has ended', () => {
		const world = mainWindow();
		world.timer.round = 3;
		world.timer.start();
		world.clock.advance(1_500_000);
		world.timer.recordTimeCalled();
		const snapshot = buildSnapshot({ hall: loadHallSource(world.store, world.clock.now()), rota: [] }, world.clock.now());
		const rows = (after: number) =>
			readFloor(snapshot, T0 + 1_500_000 + after).extensions.map(({ table, round, ended }) => `${round}:${table}${ended ? ' ended' : ''}`);
		expect(rows(0)).toEqual(['3:5', '3:12']);
		expect(rows(60_000)).toEqual(['3:5 ended', '3:12']);
		expect(rows(180_000)).toEqual(['3:5 ended', '3:12 ended']);
	});

	it('carries the round’s rota and the board’s tables, and no player name, memo or penalty', () => {
		const world = mainWindow();
		world.timer.round = 3;
		const rota: BreakEntry[] = [
			{ name: '佐藤', round: 2 },
			{ name: '鈴木', round: 3 },
			{ name: '高橋', round: 3 },
			{ name: '田中', round: 4 }
		];
		const snapshot = buildSnapshot({ hall: loadHallSource(world.store, T0), rota }, T0);
		expect(snapshot.breaks).toEqual([{ name: '鈴木' }, { name: '高橋' }]);
		expect(snapshot.extensions.map(({ table, minutes }) => [table, minutes])).toEqual([
			['5', 1],
			['12', 3]
		]);
		const text = JSON.stringify(snapshot);
		for (const secret of ['山田太郎', '警告', 'メモ本文']) expect(text).not.toContain(secret);
	});

	it('tells a change of content from a mere later publishing', () => {
		const world = mainWindow();
		const build = () => buildSnapshot({ hall: loadHallSource(world.store, world.clock.now()), rota: [] }, world.clock.now());
		const first = build();
		world.clock.advance(5_000);
		expect(sameContent(first, build())).toBe(true);
		world.timer.start();
		expect(sameContent(first, build())).toBe(false);
	});
});

describe('reading a received snapshot', () => {
	const good = (): FloorSnapshot => {
		const world = mainWindow();
		world.timer.start();
		return buildSnapshot({ hall: loadHallSource(world.store, T0), rota: [{ name: '鈴木', round: 2 }] }, T0);
	};

	it.each([
		['not an object', () => 'snapshot'],
		['another version', (s: Record<string, unknown>) => ({ ...s, v: 2 })],
		['round 0', (s: Record<string, unknown>) => ({ ...s, round: 0 })],
		['a fractional round', (s: Record<string, unknown>) => ({ ...s, round: 2.5 })],
		['no timers', (s: Record<string, unknown>) => ({ ...s, timers: [] })],
		['a timer list not led by the main timer', (s: FloorSnapshot) => ({ ...s, timers: s.timers.slice(1) })],
		['a running timer without its end', (s: FloorSnapshot) => ({ ...s, timers: [{ ...s.timers[0], endsAt: null }, ...s.timers.slice(1)] })],
		['a negative limit', (s: FloorSnapshot) => ({ ...s, timers: [{ ...s.timers[0], limitMs: -1 }] })],
		['an end no date can hold', (s: FloorSnapshot) => ({ ...s, timers: [{ ...s.timers[0], endsAt: 1e300 }] })],
		['a table that is not text', (s: Record<string, unknown>) => ({ ...s, extensions: [{ table: 12, minutes: 3, round: 2, current: true, endsAt: null }] })],
		['a break without a name', (s: Record<string, unknown>) => ({ ...s, breaks: [{}] })],
		['breaks not a list', (s: Record<string, unknown>) => ({ ...s, breaks: { name: 'x' } })]
	] as [string, (s: FloorSnapshot & Record<string, unknown>) => unknown][])('refuses %s', (_, spoil) => {
		expect(readSnapshot(spoil(good() as FloorSnapshot & Record<string, unknown>))).toBeNull();
	});

	it('reads back what was published, through JSON', () => {
		const snapshot = good();
		expect(readSnapshot(JSON.parse(JSON.stringify(snapshot)))).toEqual(snapshot);
	});
});

describe('the next change the phone must draw', () => {
	it('comes at each counted second while a timer counts, at a table’s end, and never while all stands still', () => {
		const world = mainWindow();
		const publish = () => buildSnapshot({ hall: loadHallSource(world.store, world.clock.now()), rota: [] }, world.clock.now());
		expect(msToNextFloorChange(publish(), T0)).toBeNull();

		world.timer.start();
		world.clock.advance(10_300);
		expect(msToNextFloorChange(publish(), T0 + 10_300)).toBe(700);

		// Round 2's table 9 plays on from the called end while the next round stands still.
		world.clock.advance(1_500_000 - 10_300);
		world.timer.recordTimeCalled();
		world.timer.reset();
		const stopped = publish();
		expect(stopped.timers.every((timer) => timer.endsAt === null)).toBe(true);
		expect(msToNextFloorChange(stopped, T0 + 1_500_000)).toBe(120_000);
	});
});
