import { describe, expect, it } from 'vitest';
import { FakeClock, MemoryStore } from '$lib/testing/fakes';
import { TIMER_STATE_KEY } from 'ui/timer/timer-record';
import { TimerStore } from 'ui/timer/timer-store.svelte';
import { rulingsCsv } from 'ui/rulings/csv';
import type { RulingRecord } from 'ui/rulings/ruling-record';
import { eventReportCsv, eventReportFileName } from './event-report';
import { HISTORY_KEPT_MS, MAX_HISTORY_ROUNDS, ROUND_HISTORY_BACKUP_KEY, ROUND_HISTORY_KEY, type RoundEntry } from './history-record';
import { RoundHistory } from './round-history.svelte';
import { historyDays, summarise } from './round-summary';

// 10:00 in Tokyo.
const T = Date.UTC(2026, 8, 6, 1, 0, 0);
const S = 1000;
const TOKYO = 'Asia/Tokyo';

/** The organiser's program: the timer store and the history following it, both on one store. */
function program(kv = new MemoryStore({ [TIMER_STATE_KEY]: JSON.stringify({ baseSeconds: 60, round: 3 }) }), clock = new FakeClock(T)) {
	const timer = new TimerStore({ clock, store: kv });
	const history = new RoundHistory({ clock, store: kv });
	const stop = history.follow(timer, (_round, token) => {
		const called = timer.calledRounds.find((entry) => entry.token === token);
		return [{ table: '12', minutes: 1, endsAt: called ? called.endedAt + 60 * S : null }];
	});
	/** The firing check notices the main timer's end within a second of it. */
	const tick = () => timer.recordTimeCalled();
	const at = (seconds: number) => {
		clock.advance(T + seconds * S - clock.now());
		tick();
	};
	const events = () => history.entries.map((e) => [e.round, e.events.map((ev) => `${ev.kind}@${(ev.at - T) / S}${ev.seconds === undefined ? '' : `:${ev.seconds}`}`)]);
	return { kv, clock, timer, history, stop, at, events };
}

type Program = ReturnType<typeof program>;

describe('the round history follows the timer', () => {
	it.each<{ name: string; play: (p: Program) => void; events: unknown[] }>([
		{ name: 'a start', play: (p) => p.timer.start(), events: [[3, ['start@0']]] },
		{
			name: 'stop, resume and a reset before the end',
			play: (p) => (p.timer.start(), p.at(20), p.timer.stop(), p.at(30), p.timer.start(), p.at(40), p.timer.reset()),
			events: [[3, ['start@0', 'stop@20', 'resume@30', 'reset@40']]]
		},
		{
			name: 'zero reached, then stopped in overtime and reset',
			play: (p) => (p.timer.start(), p.at(61), p.at(90), p.timer.stop(), p.at(100), p.timer.reset()),
			events: [[3, ['start@0', 'zero@60', 'stop@90', 'reset@100']]]
		},
		{
			name: 'a new limit, and the next round',
			play: (p) => (p.timer.start(), p.at(5), p.timer.setBase(120), p.at(6), p.timer.start(), p.at(10), p.timer.reset(), p.at(20), p.timer.start()),
			events: [
				[4, ['start@20']],
				[3, ['start@0', 'limit@5:120', 'stop@5', 'resume@6', 'reset@10']]
			]
		},
		{
			name: 'the round counter moved while nothing runs is no event',
			play: (p) => ((p.timer.round = 7), p.timer.start()),
			events: [[7, ['start@0']]]
		}
	])('$name', ({ play, events }) => {
		const p = program();
		p.at(0);
		play(p);
		expect(p.events()).toEqual(events);
	});

	it('summarises a round: end at the last stop, its length, and the overtime past zero', () => {
		const p = program();
		p.timer.start();
		p.at(61);
		p.at(90);
		p.timer.stop();
		p.at(100);
		p.timer.reset();
		const summary = summarise(p.history.entries[0]!);
		expect(summary).toMatchObject({ startedAt: T, endedAt: T + 90 * S, lengthSeconds: 90, zeroAt: T + 60 * S, overtimeSeconds: 30 });
		expect(summary.entry.tables).toEqual([{ table: '12', minutes: 1, endsAt: T + 120 * S }]);
	});

	it.each<{ name: string; closed: (p: Program) => void; reopened: (p: Program) => void; events: unknown[] }>([
		{ name: 'a restart mid-round records nothing twice', closed: () => {}, reopened: () => {}, events: [[3, ['start@0']]] },
		{
			name: 'the end reached while the program was closed is recorded once, at its instant',
			closed: (p) => p.at(200),
			reopened: (p) => p.at(201),
			events: [[3, ['start@0', 'zero@60']]]
		},
		{
			name: 'a stopped round stays stopped',
			closed: (p) => (p.at(20), p.timer.stop(), p.at(30)),
			reopened: (p) => p.at(40),
			events: [[3, ['start@0', 'stop@20']]]
		}
	])('$name', ({ closed, reopened, events }) => {
		const first = program();
		first.timer.start();
		closed(first);
		first.stop();
		const again = program(first.kv, first.clock);
		reopened(again);
		expect(again.events()).toEqual(events);
	});

	it('a run the program ended without its reset is closed when the program starts again', () => {
		const first = program();
		first.timer.start();
		first.stop();
		// The timer's record lost the round (a crash before its save).
		first.kv.setItem(TIMER_STATE_KEY, JSON.stringify({ baseSeconds: 60, round: 4 }));
		first.clock.advance(200 * S);
		const again = program(first.kv, first.clock);
		again.at(300);
		again.timer.start();
		expect(again.events()).toEqual([
			[4, ['start@300']],
			[3, ['start@0', 'reset@200']]
		]);
	});
});

describe('the stored history', () => {
	const entry = (token: number, round = 1): RoundEntry => ({ token, round, limitSeconds: 60, events: [{ kind: 'start', at: token }], tables: [] });

	it('keeps a year of rounds and drops what is older or too many', () => {
		const old = entry(T - HISTORY_KEPT_MS - S);
		const many = Array.from({ length: MAX_HISTORY_ROUNDS + 5 }, (_, i) => entry(T - i * 60 * S));
		const kv = new MemoryStore({ [ROUND_HISTORY_KEY]: JSON.stringify({ version: 1, rounds: [old, ...many] }) });
		const history = new RoundHistory({ clock: new FakeClock(T), store: kv });
		expect(history.entries).toHaveLength(MAX_HISTORY_ROUNDS);
		expect(history.entries[0]!.token).toBe(T);
		expect(history.entries.at(-1)!.token).toBe(T - (MAX_HISTORY_ROUNDS - 1) * 60 * S);
	});

	it.each([
		{ name: 'not JSON', text: '{"rounds": [', kept: 0 },
		{ name: 'not a history', text: '[1,2]', kept: 0 },
		{ name: 'one round unreadable', text: JSON.stringify({ rounds: [entry(T - 60 * S), { token: 'x' }] }), kept: 1 },
		{ name: 'an unknown event in a round', text: JSON.stringify({ rounds: [{ ...entry(T - 60 * S), events: [{ kind: 'start', at: T - 60 * S }, { kind: 'explode', at: T }] }] }), kept: 1 }
	])('a damaged record ($name) loads what can be read and is kept aside before it is written over', ({ text, kept }) => {
		const p = program(new MemoryStore({ [ROUND_HISTORY_KEY]: text, [TIMER_STATE_KEY]: JSON.stringify({ baseSeconds: 60 }) }));
		expect(p.history.entries).toHaveLength(kept);
		p.timer.start();
		expect(p.history.entries).toHaveLength(kept + 1);
		expect(p.kv.getItem(ROUND_HISTORY_BACKUP_KEY)).toBe(text);
		expect(p.timer.running).toBe(true);
	});

	it('clearing empties it and leaves the timer alone', () => {
		const p = program();
		p.timer.start();
		p.history.clear();
		expect(p.history.entries).toEqual([]);
		expect(JSON.parse(p.kv.getItem(ROUND_HISTORY_KEY)!)).toEqual({ version: 1, rounds: [] });
		expect(p.timer.running).toBe(true);
	});
});

describe('the event report', () => {
	const day: RoundEntry[] = [
		{
			token: T,
			round: 1,
			limitSeconds: 1500,
			events: [
				{ kind: 'start', at: T },
				{ kind: 'zero', at: T + 1500 * S },
				{ kind: 'stop', at: T + 1620 * S },
				{ kind: 'reset', at: T + 1700 * S }
			],
			tables: [{ table: '12', minutes: 2, endsAt: T + 1620 * S }]
		},
		{ token: T + 2000 * S, round: 2, limitSeconds: 1500, events: [{ kind: 'start', at: T + 2000 * S }], tables: [] },
		// The day before, in Tokyo.
		{ token: T - 86_400 * S, round: 5, limitSeconds: 1500, events: [{ kind: 'start', at: T - 86_400 * S }], tables: [] }
	];
	const ruling = (timestamp: number, table: string) =>
		({
			id: `r-${table}`,
			type: 'ruling',
			matchType: 'R1',
			timestamp,
			text: `R1｜卓番: ${table}｜延長 +2分`,
			tableNumber: table,
			draft: { mode: 'ruling', roundType: 'round', round: '1', tableNumber: table, hasExtension: true, extension: 2, players: [{ name: '=A', penalty: '警告', note: '' }], classification: '', customClassification: '', incident: '', remedy: '', memoText: '' }
		}) as unknown as RulingRecord;

	it('writes the day’s rounds, their events and the day’s rulings, byte for byte', () => {
		const today = ruling(T + 100 * S, '12');
		const text = eventReportCsv(day, [today, ruling(T - 86_400 * S, '3')], '2026-09-06', TOKYO);
		const head = [
			'\uFEFFラウンド,制限時間,開始,終了,長さ,時間切れ,超過,延長卓',
			'R1,25分00秒,2026-09-06 10:00:00,2026-09-06 10:27:00,27分00秒,2026-09-06 10:25:00,2分00秒,12 (+2分)',
			'R2,25分00秒,2026-09-06 10:33:20,,,,,',
			'',
			'ラウンド,時刻,出来事',
			'R1,2026-09-06 10:00:00,開始',
			'R1,2026-09-06 10:25:00,時間切れ',
			'R1,2026-09-06 10:27:00,停止',
			'R1,2026-09-06 10:28:20,リセット',
			'R2,2026-09-06 10:33:20,開始',
			''
		].join('\r\n');
		// The third table is the ruling export of that day's records alone, formula-looking names neutralised.
		const rulingsOfDay = rulingsCsv([today], TOKYO).slice(1);
		expect(text).toBe(`${head}\r\n${rulingsOfDay}`);
		expect(rulingsOfDay.split('\r\n')[1]).toMatch(/^裁定,R1,12,'=A,警告,/);
		expect(eventReportFileName('2026-09-06')).toBe('quillet-event-20260906.csv');
	});

	it('groups the rounds by the local day they started, newest first', () => {
		expect(historyDays(day, TOKYO).map((d) => [d.day, d.rounds.map((r) => r.entry.round)])).toEqual([
			['2026-09-06', [2, 1]],
			['2026-09-05', [5]]
		]);
	});
});
