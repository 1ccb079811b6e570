import { describe, expect, it } from 'vitest';
import { RING_STEPS, displayReading, ringFraction, type DisplayInput } from './dial-reading';

const T0 = Date.UTC(2026, 8, 6, 10, 0, 0);
const runningSince = (ms: number) => ({ startedAt: T0 - ms, pausedRemaining: null });
const main = (over: Partial<DisplayInput>): DisplayInput => ({
	duration: 1500,
	state: runningSince(0),
	running: true,
	disabled: false,
	countsOvertime: true,
	warnAt: 30,
	...over
});
const sub = (over: Partial<DisplayInput>): DisplayInput => ({
	duration: 900,
	state: runningSince(0),
	running: true,
	disabled: false,
	countsOvertime: false,
	label: '残り10分',
	...over
});

describe('display reading', () => {
	it.each([
		{ name: 'right after a start shows the full duration', input: main({ state: runningSince(999) }), text: '25:00', value: 1500, finished: false, warning: false },
		{ name: 'one second in, rounded up', input: main({ state: runningSince(1000) }), text: '24:59', value: 1499, finished: false, warning: false },
		{ name: 'warning at the threshold', input: main({ state: runningSince(1470_000) }), text: '00:30', value: 30, finished: false, warning: true },
		{ name: 'no warning just above it', input: main({ state: runningSince(1469_999) }), text: '00:31', value: 31, finished: false, warning: false },
		{ name: 'no warning without a threshold', input: main({ warnAt: undefined, state: runningSince(1490_000) }), text: '00:10', value: 10, finished: false, warning: false },
		{ name: 'end: -00:00 for the first second', input: main({ state: runningSince(1500_999) }), text: '-00:00', value: 0, finished: true, warning: false },
		{ name: 'overtime counts on', input: main({ state: runningSince(1501_000) }), text: '-00:01', value: 0, finished: true, warning: false },
		{ name: 'overtime grows past two digits of minutes', input: main({ state: runningSince(1500_000 + 6000_000) }), text: '-100:00', value: 0, finished: true, warning: false },
		{ name: 'a sub-timer stops at 00:00', input: sub({ state: runningSince(950_000) }), text: '00:00', value: 0, finished: true, warning: false },
		{ name: 'paused keeps its seconds', input: main({ running: false, state: { startedAt: null, pausedRemaining: 754 } }), text: '12:34', value: 754, finished: false, warning: false },
		{ name: 'a kept 0 shows as finished', input: main({ running: false, state: { startedAt: null, pausedRemaining: 0 } }), text: '-00:00', value: 0, finished: true, warning: false },
		{ name: 'idle while the round is stopped', input: main({ running: false, state: { startedAt: null, pausedRemaining: null } }), text: '25:00', value: 1500, finished: false, warning: false },
		{ name: 'not started in a running round', input: sub({ state: { startedAt: null, pausedRemaining: null } }), text: '15:00', value: 900, finished: false, warning: false },
		{ name: 'disabled', input: sub({ disabled: true, duration: 0 }), text: '--:--', value: 0, finished: false, warning: false },
		{ name: 'limit 0 never finishes', input: main({ duration: 0, state: runningSince(5000) }), text: '00:00', value: 0, finished: false, warning: false }
	])('$name', ({ input, text, value, finished, warning }) => {
		expect(displayReading(input, T0)).toMatchObject({ text, value, finished, warning });
	});

	it.each([
		{ input: sub({ state: runningSince(60_000) }), spoken: '残り10分: 14分00秒' },
		{ input: main({ state: runningSince(1565_000) }), spoken: 'タイマー: 01分05秒経過' },
		{ input: sub({ disabled: true }), spoken: '残り10分: 無効' },
		{ input: main({ label: '', state: runningSince(0) }), spoken: 'タイマー: 25分00秒' }
	])('spoken label "$spoken"', ({ input, spoken }) => {
		expect(displayReading(input, T0).spoken).toBe(spoken);
	});

	it.each([
		{ name: 'full at the start', value: 1500, duration: 1500, fraction: 1 },
		{ name: 'a long round moves by whole steps, not every second', value: 1499, duration: 1500, fraction: 1 },
		{ name: 'half way', value: 750, duration: 1500, fraction: 0.5 },
		{ name: 'one second left still shows a sliver', value: 1, duration: 3600, fraction: 1 / RING_STEPS },
		{ name: 'empty when finished', value: 0, duration: 1500, fraction: 0 },
		{ name: 'never beyond full', value: 2000, duration: 1500, fraction: 1 },
		{ name: 'no ring for a limit of 0', value: 0, duration: 0, fraction: 0 }
	])('ring: $name', ({ value, duration, fraction }) => {
		expect(ringFraction(value, duration)).toBe(fraction);
	});

	it('the ring of a 50-minute round changes at most once in three seconds', () => {
		const changes = new Set(Array.from({ length: 3000 }, (_, second) => ringFraction(3000 - second, 3000))).size;
		expect(changes).toBeLessThanOrEqual(1000);
		expect(changes).toBeGreaterThan(900);
	});
});
