import { describe, expect, it } from 'vitest';
import { FakeClock, FakeVisibility, MemoryStore } from '$lib/testing/fakes';
import { readStored } from '$lib/storage';
import { RULING_LOG_KEY, extendedTables } from 'ui/timer/extension-board';
import { loadHallSource, readHall } from './hall-reading';
import { settle } from 'ui/timer/alert-fixtures';
import { CALLED_ROUNDS_KEY, repairCalledRounds } from 'ui/timer/called-rounds';
import { DesktopAlertScheduler } from 'ui/timer/desktop-scheduler';
import { ExtendedTableFeed } from 'ui/timer/extended-tables';
import { boardRows, tableEnds, type EndsTimer, type TableEnd } from 'ui/timer/extension-ends';
import { NotificationController } from 'ui/timer/notification-controller.svelte';
import { NOTIFICATION_PREFS_KEY } from 'ui/timer/notification-prefs';
import { NotificationSettings } from 'ui/timer/notification-settings.svelte';
import { TIMER_STATE_KEY, idleTimers } from 'ui/timer/timer-record';
import { TimerStore } from 'ui/timer/timer-store.svelte';
import { MAIN_TIMER, type TimerState } from 'ui/timer/timers';

const T = Date.UTC(2026, 8, 6, 10, 0, 0);
const S = 1000;
/** A one-minute round: no sub-timer runs, so the only alerts are the main end's and the tables'. */
const LIMIT = 60;

/** A saved ruling granting `minutes` to `table` in round `round`, as the ruling page stores it. */
const ruling = (id: string, round: number, table: string, minutes: number) => ({
	id,
	type: 'ruling',
	tableNumber: table,
	draft: { mode: 'ruling', roundType: 'round', round: String(round), tableNumber: table, hasExtension: true, extension: minutes }
});

const line = (row: TableEnd) => `${row.current ? '' : `R${row.round} `}${row.table} +${row.minutes} @${row.endsAt === null ? '-' : (row.endsAt - T) / S}`;

/**
 * The organiser's program with round 3 ready: the timer store, the notification controller with
 * the desktop scheduler, and the ruling log, each reopened from the same store by a restart.
 * Deliveries are recorded with the instant the scheduler or the firing check sent them.
 */
class Room {
	readonly clock = new FakeClock(T);
	readonly kv = new MemoryStore({
		[TIMER_STATE_KEY]: JSON.stringify({ baseSeconds: LIMIT, round: 3 }),
		[NOTIFICATION_PREFS_KEY]: JSON.stringify({ version: 2, enabled: true, secondsBefore: 0, muted: false, haptics: false })
	});
	readonly delivered: string[] = [];
	readonly #log = new Map<string, object>();
	timer!: TimerStore;
	controller!: NotificationController;

	constructor() {
		this.#open();
	}

	#open(): void {
		const { clock, kv } = this;
		this.timer = new TimerStore({ clock, store: kv });
		const sentAt: number[] = [];
		const scheduler = new DesktopAlertScheduler(
			clock,
			{
				allowed: async () => (sentAt.push(clock.now()), true),
				requestPermission: async () => 'granted',
				post: async (_title, body) => void this.delivered.push(`${body.replace('の延長時間が終了しました', '').replace(/ .*/, '')} @${(sentAt.shift()! - T) / S}`)
			},
			() => () => {}
		);
		this.controller = new NotificationController({
			clock,
			timer: this.timer,
			settings: new NotificationSettings({ store: kv, permission: { query: async () => 'granted', request: async () => 'granted' }, secure: () => true }),
			host: 'desktop',
			createScheduler: () => scheduler,
			tone: { play: () => {} },
			vibrate: () => {},
			holds: { acquire: async () => {}, release: async () => {} },
			visibleAgain: () => () => {},
			extendedTables: new ExtendedTableFeed(clock, () => readStored(RULING_LOG_KEY, kv), extendedTables, new FakeVisibility(), () => () => {})
		});
		void this.controller.init();
	}

	/** Grants (or, with the same id, edits) a ruling's minutes, as the ruling page saves it. */
	grant(id: string, round: number, table: string, minutes: number): void {
		this.#log.set(id, ruling(id, round, table, minutes));
		this.kv.setItem(RULING_LOG_KEY, JSON.stringify([...this.#log.values()]));
	}

	restart(): void {
		this.controller.dispose();
		this.#open();
	}

	async at(seconds: number): Promise<void> {
		this.clock.advance(T + seconds * S - this.clock.now());
		await settle();
	}

	board(): string[] {
		return boardRows(this.controller.tableEnds(), this.clock.now()).map(line);
	}
}

type Step = [seconds: number, act: (room: Room) => void];
const start: Step[1] = (r) => r.timer.start();
const stop: Step[1] = (r) => r.timer.stop();
const reset: Step[1] = (r) => r.timer.reset();
const nextRound: Step[1] = (r) => (r.timer.round += 1);
const previousRound: Step[1] = (r) => (r.timer.round -= 1);
const restart: Step[1] = (r) => r.restart();

/** Round 3 started at 0 s; its main timer ends at 60 s; table 12 has 1 minute and table 15 two. */
async function play(steps: Step[], boardAt: number) {
	const room = new Room();
	room.grant('a', 3, '12', 1);
	room.grant('b', 3, '15', 2);
	await room.at(0);
	room.timer.start();
	let board: string[] = [];
	const sorted = [...steps, [boardAt, (r: Room) => (board = r.board())] as Step].sort((a, b) => a[0] - b[0]);
	for (const [seconds, act] of sorted) {
		await room.at(seconds);
		act(room);
		await settle();
	}
	await room.at(400);
	return { room, board, delivered: room.delivered };
}

const asPlanned = ['メインタイマー @60', '卓12 @120', '卓15 @180'];

interface Sequence {
	name: string;
	steps: Step[];
	/** When the board is read. */
	boardAt: number;
	board: string[];
	delivered: string[];
}

describe('extended tables through what an organiser does with the timer', () => {
	it.each<Sequence>([
		{
			name: 'stop and start before the main end: the room waits, the ends move with it',
			steps: [[30, stop], [40, start]],
			boardAt: 50,
			board: ['12 +1 @130', '15 +2 @190'],
			delivered: ['メインタイマー @70', '卓12 @130', '卓15 @190']
		},
		{
			name: 'ストップ after time is called: the ends stay and the alerts come while stopped',
			steps: [[65, stop]],
			boardAt: 100,
			board: ['12 +1 @120', '15 +2 @180'],
			delivered: asPlanned
		},
		{
			name: 'stopped and started again after the end: nothing moves, nothing fires twice',
			steps: [[65, stop], [90, start]],
			boardAt: 100,
			board: ['12 +1 @120', '15 +2 @180'],
			delivered: asPlanned
		},
		{
			name: '次のラウンド during extra time: the tables stay with their round until they end',
			steps: [[65, nextRound]],
			boardAt: 100,
			board: ['R3 12 +1 @120', 'R3 15 +2 @180'],
			delivered: asPlanned
		},
		{
			name: 'ストップ, then 次のラウンド',
			steps: [[65, stop], [70, nextRound]],
			boardAt: 150,
			board: ['R3 15 +2 @180'],
			delivered: asPlanned
		},
		{
			name: 'reset during extra time',
			steps: [[65, reset]],
			boardAt: 100,
			board: ['R3 12 +1 @120', 'R3 15 +2 @180'],
			delivered: asPlanned
		},
		{
			name: '前のラウンド back to the called round shows its tables as its own, ended ones too',
			steps: [[65, reset], [70, previousRound]],
			boardAt: 150,
			board: ['12 +1 @120', '15 +2 @180'],
			delivered: asPlanned
		},
		{
			name: 'the next round started while tables play on: both rounds alert their own tables',
			steps: [[65, reset], [70, start], [75, (r) => r.grant('c', 4, '12', 1)]],
			boardAt: 100,
			board: ['R3 12 +1 @120', 'R3 15 +2 @180', '12 +1 @190'],
			delivered: ['メインタイマー @60', '卓12 @120', 'メインタイマー @130', '卓15 @180', '卓12 @190']
		},
		{
			name: 'a second ruling for the table after its alert: one more alert at the new end',
			steps: [[125, (r) => r.grant('c', 3, '12', 2)]],
			boardAt: 130,
			board: ['15 +2 @180', '12 +3 @240'],
			delivered: [...asPlanned, '卓12 @240']
		},
		{
			name: 'the ruling edited to more minutes after its alert, then back: one more alert, then none',
			steps: [[125, (r) => r.grant('a', 3, '12', 3)], [250, (r) => r.grant('a', 3, '12', 2)]],
			boardAt: 130,
			board: ['15 +2 @180', '12 +3 @240'],
			delivered: [...asPlanned, '卓12 @240']
		},
		{
			name: 'fewer minutes after the alert send nothing new',
			steps: [[125, (r) => r.grant('a', 3, '12', 0.5)]],
			boardAt: 130,
			board: ['12 +0.5 @90', '15 +2 @180'],
			delivered: asPlanned
		},
		{
			name: 'more and fewer minutes before the alert: each table alerts once, at its last end',
			steps: [[70, (r) => r.grant('a', 3, '12', 3)], [70, (r) => r.grant('b', 3, '15', 1.5)]],
			boardAt: 100,
			board: ['15 +1.5 @150', '12 +3 @240'],
			delivered: ['メインタイマー @60', '卓15 @150', '卓12 @240']
		},
		{
			name: 'a restart while stopped in extra time',
			steps: [[65, stop], [70, restart]],
			boardAt: 100,
			board: ['12 +1 @120', '15 +2 @180'],
			delivered: asPlanned
		},
		{
			name: 'a restart after a table’s alert and after 次のラウンド sends nothing twice',
			steps: [[65, nextRound], [121, restart]],
			boardAt: 130,
			board: ['R3 15 +2 @180'],
			delivered: asPlanned
		}
	])('$name', async ({ steps, boardAt, board, delivered }) => {
		const played = await play(steps, boardAt);
		expect(played.board).toEqual(board);
		expect(played.delivered).toEqual(delivered);
		expect(played.room.board().filter((row) => row.startsWith('R'))).toEqual([]);
	});

	it('keeps the called end beside the timer’s record and reads it back after a restart', async () => {
		const { room } = await play([[65, reset]], 100);
		const stored = repairCalledRounds(JSON.parse(room.kv.getItem(CALLED_ROUNDS_KEY) ?? 'null'), room.clock.now());
		expect(stored).toEqual([{ round: 3, token: T, endedAt: T + 60 * S, alerted: { '12': T + 120 * S, '15': T + 180 * S } }]);
		// The timer's own record keeps its six fields.
		expect(Object.keys(JSON.parse(room.kv.getItem(TIMER_STATE_KEY)!))).toEqual(['running', 'baseSeconds', 'round', 'timers', 'notified', 'roundStartedAt']);
	});
});

describe('the main timer’s overtime after time is called', () => {
	it.each([
		{ name: 'running', steps: [] as Step[] },
		{ name: 'stopped', steps: [[70, stop]] as Step[] },
		{ name: 'stopped and started again', steps: [[70, stop], [80, start]] as Step[] },
		{ name: 'stopped across a restart', steps: [[70, stop], [80, restart]] as Step[] }
	])('counts from the real end while $name, on the dial and the hall display', async ({ steps }) => {
		const room = new Room();
		await room.at(0);
		room.timer.start();
		for (const [seconds, act] of steps) {
			await room.at(seconds);
			act(room);
		}
		await room.at(100);
		expect(room.timer.mainEndedAt).toBe(T + 60 * S);
		const hall = readHall(loadHallSource(room.kv, room.clock.now()), room.clock.now());
		expect([hall.main.text, hall.overtime]).toEqual(['-00:40', true]);
	});

	it('a round stopped before its end resumes where it stopped', async () => {
		const room = new Room();
		await room.at(0);
		room.timer.start();
		await room.at(30);
		room.timer.stop();
		await room.at(50);
		room.timer.start();
		expect(room.timer.timers[MAIN_TIMER].startedAt).toBe(T + 20 * S);
		expect(room.timer.mainEndedAt).toBeNull();
	});
});

describe('table ends', () => {
	const tablesOf = (round: number) => (round === 3 ? [{ table: '12', minutes: 1 }] : []);
	const called = [{ round: 3, token: T, endedAt: T + 60 * S, alerted: {} }];
	const timer = ({ main, ...over }: Partial<EndsTimer> & { main?: TimerState }): EndsTimer => ({
		running: false,
		baseSeconds: LIMIT,
		round: 3,
		roundStartedAt: T,
		timers: { ...idleTimers(), ...(main ? { [MAIN_TIMER]: main } : {}) },
		...over
	});

	it.each([
		{ name: 'a round never started has no ends', timer: timer({ roundStartedAt: null }), called: [], rows: ['12 +1 @-'] },
		{ name: 'a running round, not yet called, counts from its live end', timer: timer({ running: true, main: { startedAt: T + 5 * S, pausedRemaining: null } }), called: [], rows: ['12 +1 @125'] },
		{ name: 'a round stopped before its end has none', timer: timer({ main: { startedAt: null, pausedRemaining: 20 } }), called: [], rows: ['12 +1 @-'] },
		{ name: 'a called round keeps its end whatever runs', timer: timer({ running: true, main: { startedAt: T + 500 * S, pausedRemaining: null } }), called, rows: ['12 +1 @120'] },
		{
			name: 'a new run of the same round number counts from its own end',
			timer: timer({ running: true, roundStartedAt: T + 500 * S, main: { startedAt: T + 500 * S, pausedRemaining: null } }),
			called,
			rows: ['12 +1 @620']
		},
		{ name: 'the counter on the next round', timer: timer({ round: 4 }), called, rows: ['R3 12 +1 @120'] }
	])('$name', ({ timer, called, rows }) => {
		expect(tableEnds(timer, called, tablesOf).map(line)).toEqual(rows);
	});

	it('an end past any date is shown as none', () => {
		const far = (round: number) => (round === 3 ? [{ table: '12', minutes: 1e308 }] : []);
		expect(tableEnds(timer({}), called, far).map((row) => row.endsAt)).toEqual([null]);
	});
});
