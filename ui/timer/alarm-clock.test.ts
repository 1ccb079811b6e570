import { describe, expect, it } from 'vitest';
import { FakeClock } from '$lib/testing/fakes';
import { AlarmClock, readAlarmDue, readSetAlarms } from './alarm-clock';

const T = Date.UTC(2026, 8, 6, 10, 0, 0);

function setup() {
	const clock = new FakeClock(T);
	const rung: { key: string; at: number }[] = [];
	const alarms = new AlarmClock(clock, (key) => rung.push({ key, at: clock.now() }));
	return { clock, rung, alarms };
}

describe('the alarm clock', () => {
	it('rings each alarm at its instant, and one already due at once', () => {
		const s = setup();
		s.alarms.set([
			{ key: '1002:b', at: T + 2000 },
			{ key: '1012:a', at: T + 1000 },
			{ key: 'late', at: T - 500 }
		]);
		s.clock.advance(2000);
		expect(s.rung).toEqual([
			{ key: 'late', at: T },
			{ key: '1012:a', at: T + 1000 },
			{ key: '1002:b', at: T + 2000 }
		]);
		expect(s.alarms.armed).toBe(0);
	});

	it('keeps an alarm named again with the same instant, and moves one whose instant changed', () => {
		const s = setup();
		s.alarms.set([{ key: 'k', at: T + 1000 }]);
		s.clock.advance(400);
		s.alarms.set([{ key: 'k', at: T + 1000 }]);
		expect(s.clock.armed).toBe(1);
		s.clock.advance(600);
		expect(s.rung).toEqual([{ key: 'k', at: T + 1000 }]);

		s.alarms.set([{ key: 'j', at: T + 3000 }]);
		s.alarms.set([{ key: 'j', at: T + 2500 }]);
		s.clock.advance(2000);
		expect(s.rung.map((r) => r.at)).toEqual([T + 1000, T + 2500]);
		expect(s.clock.armed).toBe(0);
	});

	it('a new round replaces the alarms of the old one: the old ones never ring', () => {
		const s = setup();
		s.alarms.set([
			{ key: '1001:100', at: T + 1000 },
			{ key: '1002:200', at: T + 2000 }
		]);
		// Paused and resumed: the same alerts at later instants, under new keys.
		s.alarms.set([
			{ key: '1001:1500', at: T + 1500 },
			{ key: '1002:2500', at: T + 2500 }
		]);
		s.clock.advance(3000);
		expect(s.rung.map((r) => r.key)).toEqual(['1001:1500', '1002:2500']);
	});

	it('an empty list, as on a stop or a reset, cancels every alarm', () => {
		const s = setup();
		s.alarms.set([{ key: 'a', at: T + 1000 }, { key: 'b', at: T + 5000 }]);
		s.alarms.set([]);
		expect(s.clock.armed).toBe(0);
		s.clock.advance(10_000);
		expect(s.rung).toEqual([]);
	});

	it('rings a key once, also when a later list names it again', () => {
		const s = setup();
		s.alarms.set([{ key: 'a', at: T + 1000 }]);
		s.clock.advance(1000);
		s.alarms.set([{ key: 'a', at: T + 1000 }]);
		s.clock.advance(1000);
		expect(s.rung).toHaveLength(1);
	});

	it('waits out the rest when its timer fires before the instant, as after the clock was set back', () => {
		let now = T;
		const timers: { ms: number; run: () => void }[] = [];
		const clock = { now: () => now, after: (ms: number, run: () => void) => (timers.push({ ms, run }), () => {}), every: () => () => {} };
		const rung: string[] = [];
		new AlarmClock(clock, (key) => rung.push(key)).set([{ key: 'a', at: T + 10_000 }]);
		// Ten seconds passed, but the wall clock was set back by three meanwhile.
		now = T + 7000;
		timers.shift()?.run();
		expect([rung, timers.map((t) => t.ms)]).toEqual([[], [3000]]);
		now = T + 10_000;
		timers.shift()?.run();
		expect(rung).toEqual(['a']);
	});
});

describe('the messages between page and worker', () => {
	it.each([
		{ data: { type: 'alarms', alarms: [{ key: 'a', at: 5 }] }, alarms: [{ key: 'a', at: 5 }] },
		{ data: { type: 'alarms', alarms: [] }, alarms: [] },
		{ data: { type: 'alarms', alarms: [{ key: 'a', at: Number.NaN }, { key: 3, at: 5 }, null, { key: 'b', at: 6 }] }, alarms: [{ key: 'b', at: 6 }] },
		{ data: { type: 'alarms', alarms: 'a' }, alarms: undefined },
		{ data: { type: 'SHOW', alarms: [] }, alarms: undefined },
		{ data: null, alarms: undefined },
		{ data: 'alarms', alarms: undefined }
	])('a set-alarms message $data reads as $alarms', ({ data, alarms }) => {
		expect(readSetAlarms(data)).toEqual(alarms);
	});

	it.each([
		{ data: { type: 'due', key: '1002:5' }, key: '1002:5' },
		{ data: { type: 'due', key: 5 }, key: undefined },
		{ data: { type: 'alarms', key: 'a' }, key: undefined },
		{ data: undefined, key: undefined }
	])('a due message $data reads as $key', ({ data, key }) => {
		expect(readAlarmDue(data)).toBe(key);
	});
});
