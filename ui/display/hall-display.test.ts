import { describe, expect, it, vi } from 'vitest';
import { TICK_MARGIN_MS } from '$lib/drawing-ticker';
import { FakeClock, FakeVisibility, MemoryStore } from '$lib/testing/fakes';
import { TimerStore } from 'ui/timer/timer-store.svelte';
import type { StoreEvents } from '$lib/store-events';
import { HallFollower, IDLE_CHECK_MS } from './hall-follower.svelte';
import { loadHallSource, msToNextChange, readHall } from './hall-reading';
import { CURSOR_IDLE_MS, IdleCursor } from './idle-cursor.svelte';
import { openHallDisplay, type DisplayOpening } from 'ui/timer/open-hall-display';

const TIMER_KEY = 'quillet:timer-state';
const PREFS_KEY = 'quillet:notification-prefs';
const T0 = Date.UTC(2026, 8, 6, 9, 0, 0);

/** The main window: the real timer store writing into the store the display reads. */
function mainWindow(clock: FakeClock, store: MemoryStore) {
	return new TimerStore({ clock, store });
}

/** What the display shows, compactly. */
function face(reading: ReturnType<typeof readHall>) {
	return {
		round: reading.round,
		main: reading.main.text,
		subs: reading.subs.map((sub) => sub.reading.text),
		look: reading.look,
		overtime: reading.overtime
	};
}

describe('the hall display reading of the timer record', () => {
	it.each([
		{
			name: 'nothing stored: round 1 at the default limit',
			entries: {},
			at: 0,
			shows: { round: 1, main: '25:00', subs: ['15:00', '20:00', '22:00'], look: 'normal', overtime: false }
		},
		{
			name: 'an unreadable record gives the defaults',
			entries: { [TIMER_KEY]: '{not json' },
			at: 0,
			shows: { round: 1, main: '25:00', subs: ['15:00', '20:00', '22:00'], look: 'normal', overtime: false }
		},
		{
			name: 'a running round counts from its stored instants, rounded up',
			entries: {
				[TIMER_KEY]: JSON.stringify({
					running: true,
					baseSeconds: 1500,
					round: 3,
					timers: Object.fromEntries(
						['メインタイマー', '残り10分まで', '残り5分まで', '残り3分まで'].map((n) => [
							n,
							{ startedAt: T0 - 10_300, pausedRemaining: null }
						])
					),
					notified: {},
					roundStartedAt: T0 - 10_300
				})
			},
			at: 0,
			shows: { round: 3, main: '24:50', subs: ['14:50', '19:50', '21:50'], look: 'normal', overtime: false }
		},
		{
			name: 'a paused round keeps its whole seconds',
			entries: {
				[TIMER_KEY]: JSON.stringify({
					running: false,
					baseSeconds: 480,
					round: 2,
					timers: {
						メインタイマー: { startedAt: null, pausedRemaining: 200 },
						残り5分まで: { startedAt: null, pausedRemaining: 0 },
						残り3分まで: { startedAt: null, pausedRemaining: 20 }
					},
					notified: {},
					roundStartedAt: T0 - 400_000
				})
			},
			at: 60_000,
			shows: { round: 2, main: '03:20', subs: ['--:--', '00:00', '00:20'], look: 'normal', overtime: false }
		},
		{
			name: 'the advance notice of the preferences turns the whole window to the warning look',
			entries: {
				[TIMER_KEY]: JSON.stringify({
					running: true,
					baseSeconds: 100,
					round: 1,
					timers: { メインタイマー: { startedAt: T0 - 41_000, pausedRemaining: null } },
					notified: {},
					roundStartedAt: T0 - 41_000
				}),
				[PREFS_KEY]: JSON.stringify({ version: 2, enabled: true, secondsBefore: 60, muted: true, haptics: true })
			},
			at: 0,
			shows: { round: 1, main: '00:59', subs: ['--:--', '--:--', '--:--'], look: 'warning', overtime: false }
		},
		{
			name: 'past the end: finished look and overtime counting up',
			entries: {
				[TIMER_KEY]: JSON.stringify({
					running: true,
					baseSeconds: 100,
					round: 5,
					timers: { メインタイマー: { startedAt: T0 - 100_000, pausedRemaining: null } },
					notified: {},
					roundStartedAt: T0 - 100_000
				})
			},
			at: 62_500,
			shows: { round: 5, main: '-01:02', subs: ['--:--', '--:--', '--:--'], look: 'finished', overtime: true }
		}
	])('$name', ({ entries, at, shows }) => {
		const store = new MemoryStore(entries as Record<string, string>);
		expect(face(readHall(loadHallSource(store, T0), T0 + at))).toEqual(shows);
	});

	it('an unreachable store gives the defaults', () => {
		const store = new MemoryStore();
		store.failing = true;
		expect(face(readHall(loadHallSource(store, T0), T0)).main).toBe('25:00');
	});

	it.each([
		{ startedAt: T0, now: T0, wait: 1000 },
		{ startedAt: T0, now: T0 + 999, wait: 1 },
		{ startedAt: T0 - 10_300, now: T0, wait: 700 },
		{ startedAt: T0 + 250, now: T0, wait: 250 }
	])('the next change comes $wait ms after $now − $startedAt', ({ startedAt, now, wait }) => {
		const source = loadHallSource(new MemoryStore(), now);
		source.record.running = true;
		source.record.timers['メインタイマー'] = { startedAt, pausedRemaining: null };
		expect(msToNextChange(source, now)).toBe(wait);
		source.record.running = false;
		expect(msToNextChange(source, now)).toBeNull();
		// Stopped after its called end, the overtime goes on counting from that end.
		source.record.timers['メインタイマー'] = { startedAt: null, pausedRemaining: 0 };
		source.record.roundStartedAt = startedAt - 100_000;
		source.called = [{ round: 1, token: startedAt - 100_000, endedAt: startedAt, alerted: {} }];
		expect(msToNextChange(source, now)).toBe(wait);
	});
});

describe('the hall display following the main window', () => {
	function setUp({ withEvents }: { withEvents: boolean }) {
		const clock = new FakeClock(T0);
		const store = new MemoryStore();
		const timer = mainWindow(clock, store);
		let announce: ((key: string | null) => void) | undefined;
		const events: StoreEvents = (changed) => {
			announce = changed;
			return () => (announce = undefined);
		};
		const follower = new HallFollower({ clock, store, events, visibility: new FakeVisibility() });
		const stop = follower.start();
		// A store event arrives only where the other window's write is announced.
		const written = () => {
			if (withEvents) announce?.(TIMER_KEY);
		};
		timer.subscribe(written);
		return { clock, timer, follower, stop, isListening: () => announce !== undefined };
	}

	it.each([{ withEvents: true }, { withEvents: false }])(
		'start, stop, limit, round and reset show within a second (store events: $withEvents)',
		({ withEvents }) => {
			const { clock, timer, follower } = setUp({ withEvents });
			/** Lets time pass in small steps until the display shows `expected`; a second at most. */
			const showsWithinASecond = (expected: Partial<ReturnType<typeof face>>) => {
				for (let waited = 0; waited <= 1000; waited += 50) {
					try {
						expect(face(follower.reading)).toMatchObject(expected);
						return;
					} catch {
						clock.advance(50);
					}
				}
				expect(face(follower.reading)).toMatchObject(expected);
			};

			timer.start();
			showsWithinASecond({ main: '24:59', look: 'normal' });
			clock.advance(60_000);
			showsWithinASecond({ main: '23:59', subs: ['13:59', '18:59', '20:59'] });

			timer.stop();
			const paused = face(follower.reading).main;
			clock.advance(5000);
			expect(face(follower.reading).main).toBe(paused);

			timer.round = 7;
			showsWithinASecond({ round: 7 });

			timer.setBase(480);
			showsWithinASecond({ main: '08:00', subs: ['--:--', '03:00', '05:00'] });

			timer.start();
			showsWithinASecond({ main: '07:59' });
			timer.reset();
			showsWithinASecond({ round: 8, main: '08:00' });
		}
	);

	it('lists the round\'s extended tables, with their ends while the round runs, follows the log, and keeps a called round\'s tables until they end', () => {
		const clock = new FakeClock(T0);
		const store = new MemoryStore();
		const timer = mainWindow(clock, store);
		timer.round = 3;
		const ruling = (table: string, extension: number, round = '3') => ({
			id: `id-${table}-${round}`,
			type: 'ruling',
			timestamp: 0,
			text: '',
			tableNumber: table,
			draft: { mode: 'ruling', roundType: 'round', round, tableNumber: table, extension, hasExtension: true }
		});
		const writeLog = (log: unknown[]) => store.setItem('quillet:ruling-log', JSON.stringify(log));
		writeLog([ruling('12', 3), ruling('5', 1), ruling('12', 2), ruling('9', 4, '2')]);
		const follower = new HallFollower({ clock, store, events: () => () => {}, visibility: new FakeVisibility() });
		const stop = follower.start();

		expect(follower.reading.extensions).toEqual([
			{ table: '5', minutes: 1, round: 3, endsAt: null, current: true },
			{ table: '12', minutes: 5, round: 3, endsAt: null, current: true }
		]);

		timer.start();
		clock.advance(IDLE_CHECK_MS + TICK_MARGIN_MS);
		const mainEnd = T0 + 1500_000;
		expect(follower.reading.extensions).toEqual([
			{ table: '5', minutes: 1, round: 3, endsAt: mainEnd + 60_000, current: true },
			{ table: '12', minutes: 5, round: 3, endsAt: mainEnd + 300_000, current: true }
		]);

		// Within a second of the write: the next tick lands just after the shown second changes.
		writeLog([ruling('5', 1)]);
		clock.advance(1010);
		expect(follower.reading.extensions.map((row) => row.table)).toEqual(['5']);

		// Reset in extra time: the next round is on the counter, table 5 plays on to its end.
		clock.advance(mainEnd + 30_000 - clock.now());
		timer.reset();
		clock.advance(1010);
		expect(follower.reading.round).toBe(4);
		expect(follower.reading.extensions).toEqual([{ table: '5', minutes: 1, round: 3, endsAt: mainEnd + 60_000, current: false }]);
		clock.advance(30_000);
		expect(follower.reading.extensions).toEqual([]);
		stop();
	});

	it('while a round runs the display changes on each whole second, with one timer armed', () => {
		const { clock, timer, follower } = setUp({ withEvents: true });
		clock.advance(300);
		timer.start();
		clock.advance(0);
		const shown: string[] = [];
		for (let step = 0; step < 5; step += 1) {
			clock.advance(100);
			shown.push(follower.reading.main.text);
		}
		expect(shown).toEqual(['25:00', '25:00', '25:00', '25:00', '25:00']);
		clock.advance(510);
		expect(follower.reading.main.text).toBe('24:59');
		expect(clock.armed).toBe(1);
	});

	it('stopping the follower leaves no timer and no listener', () => {
		const { clock, stop, isListening } = setUp({ withEvents: true });
		stop();
		expect(clock.armed).toBe(0);
		expect(isListening()).toBe(false);
	});
});

describe('the pointer over the display', () => {
	it('hides after resting and shows again on a movement', () => {
		const clock = new FakeClock(T0);
		const cursor = new IdleCursor(clock);
		cursor.moved();
		clock.advance(CURSOR_IDLE_MS - 1);
		expect(cursor.hidden).toBe(false);
		cursor.moved();
		clock.advance(CURSOR_IDLE_MS - 1);
		expect(cursor.hidden).toBe(false);
		clock.advance(1);
		expect(cursor.hidden).toBe(true);
		cursor.moved();
		expect(cursor.hidden).toBe(false);
		cursor.stop();
		expect(clock.armed).toBe(0);
	});
});

describe('opening the display', () => {
	it('asks the shell in the desktop program, and nothing else', async () => {
		const opening: DisplayOpening = {
			native: true,
			invoke: vi.fn(async () => null),
			openWindow: vi.fn(() => null)
		};
		await openHallDisplay(opening);
		expect(opening.invoke).toHaveBeenCalledWith('plugin:window|open_display');
		expect(opening.openWindow).not.toHaveBeenCalled();
	});

	it('a refusal from the shell is not thrown at the page', async () => {
		const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
		const opening: DisplayOpening = {
			native: true,
			invoke: async () => {
				throw new Error('Command plugin:window|open_display not allowed by ACL');
			},
			openWindow: () => null
		};
		await expect(openHallDisplay(opening)).resolves.toBeUndefined();
		expect(warn).toHaveBeenCalled();
		warn.mockRestore();
	});

	it('opens one browser window and brings it forward on a second press, until it is closed', async () => {
		const display = { closed: false, focus: vi.fn() } as unknown as Window;
		const openWindow = vi.fn(() => display);
		const opening: DisplayOpening = { native: false, invoke: vi.fn(), openWindow };
		await openHallDisplay(opening);
		await openHallDisplay(opening);
		expect(openWindow).toHaveBeenCalledTimes(1);
		expect(openWindow).toHaveBeenCalledWith('/display', 'quillet-display', expect.any(String));
		expect(display.focus).toHaveBeenCalledTimes(1);

		(display as { closed: boolean }).closed = true;
		await openHallDisplay(opening);
		expect(openWindow).toHaveBeenCalledTimes(2);
	});
});
