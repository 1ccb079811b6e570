import { describe, expect, it } from 'vitest';
import { TICK_MARGIN_MS } from '$lib/drawing-ticker';
import { FakeClock, FakeVisibility, MemoryStore } from '$lib/testing/fakes';
import { readRulingLogCount, RULING_LOG_KEY } from './ruling-count';
import { StatusReadings, type TimerSource } from './status-readings.svelte';
import { TimerStore } from 'ui/timer/timer-store.svelte';
import { TIMER_STATE_KEY as TIMER_RECORD_KEY } from 'ui/timer/timer-record';

const MAIN = 'メインタイマー';
const T0 = Date.UTC(2026, 8, 6, 10, 0, 0);

const record = (fields: Record<string, unknown>) =>
	JSON.stringify({ running: false, baseSeconds: 1500, round: 1, timers: {}, notified: {}, roundStartedAt: null, ...fields });

const running = (startedAt: number, extra: Record<string, unknown> = {}) =>
	record({ running: true, roundStartedAt: startedAt, timers: { [MAIN]: { startedAt, pausedRemaining: null } }, ...extra });

describe('ruling log count', () => {
	it.each([
		{ stored: undefined, count: 0 },
		{ stored: '[]', count: 0 },
		{ stored: '[{"id":"a","text":"A"},{"id":"b","text":"B"},{"id":"c","text":"C"}]', count: 3 },
		// Entries that aren't records stay stored but are neither shown nor counted.
		{ stored: '[{"id":"a","text":"A"},{"id":2},"junk",null]', count: 1 },
		{ stored: '{"length":5}', count: 0 },
		{ stored: 'not json', count: 0 }
	])('$stored -> $count', ({ stored, count }) => {
		const store = new MemoryStore(stored === undefined ? {} : { [RULING_LOG_KEY]: stored });
		expect(readRulingLogCount(store)).toBe(count);
	});

	it('counts the log afresh whenever its text changes, and again after it was unreadable', () => {
		const store = new MemoryStore({ [RULING_LOG_KEY]: '[{"id":"a","text":"A"},{"id":"b","text":"B"}]' });
		const steps: [string, number][] = [
			['[{"id":"a","text":"A"},{"id":"b","text":"B"}]', 2],
			['[{"id":"a","text":"A"},{"id":"b","text":0}]', 1],
			['[{"id":"a","text":"A"},{"id":"b","text":"B"}', 0],
			['[{"id":"a","text":"A"},{"id":"b","text":"B"}]', 2]
		];
		for (const [text, count] of steps) {
			store.setItem(RULING_LOG_KEY, text);
			expect(readRulingLogCount(store)).toBe(count);
			expect(readRulingLogCount(store)).toBe(count);
		}
	});

	it('counts 0 when the store throws', () => {
		const store = new MemoryStore({ [RULING_LOG_KEY]: '[1]' });
		store.failing = true;
		expect(readRulingLogCount(store)).toBe(0);
	});
});

function readingsOver(
	store: MemoryStore,
	clock: FakeClock,
	timer = new TimerStore({ clock, store }),
	visibility = new FakeVisibility()
) {
	return new StatusReadings({
		clock,
		timer,
		countRulings: () => readRulingLogCount(store),
		visibility
	});
}

describe('status readings', () => {
	it('counts down each second while the round runs, from the stored instants', () => {
		const clock = new FakeClock(T0);
		const store = new MemoryStore({ [TIMER_RECORD_KEY]: running(T0 - 60_500, { round: 3 }) });
		const readings = readingsOver(store, clock);
		expect([readings.mm, readings.ss, readings.round, readings.timerIndicator]).toEqual(['24', '00', 3, true]);
		clock.advance(1000);
		expect(`${readings.mm}:${readings.ss}`).toBe('23:59');
		// A throttled or sleeping page misses ticks; the next one still shows the right time.
		clock.jump(125_000);
		clock.advance(1000);
		expect(`${readings.mm}:${readings.ss}`).toBe('21:53');
		readings.dispose();
	});

	it('stops ticking when the round stops and follows the timer when it changes', () => {
		const clock = new FakeClock(T0);
		const store = new MemoryStore({ [TIMER_RECORD_KEY]: running(T0) });
		const timer = new TimerStore({ clock, store });
		const readings = readingsOver(store, clock, timer);
		clock.advance(5000 + TICK_MARGIN_MS);
		expect(readings.remaining).toBe(1495);
		timer.stop();
		expect([readings.running, readings.remaining, readings.timerIndicator]).toEqual([false, 1495, true]);
		clock.advance(60_000);
		expect(readings.remaining).toBe(1495);
		timer.reset();
		expect([readings.remaining, readings.round, readings.timerIndicator]).toEqual([1500, 2, false]);
		readings.dispose();
		expect(clock.armed).toBe(0);
	});

	it('shows a ruling stored later within 3 seconds', () => {
		const clock = new FakeClock(T0);
		const store = new MemoryStore();
		const readings = readingsOver(store, clock);
		expect(readings.rulingLogCount).toBe(0);
		clock.advance(500);
		store.setItem(RULING_LOG_KEY, '[{"id":"a","text":"A"}]');
		clock.advance(2500);
		expect(readings.rulingLogCount).toBe(1);
		store.setItem(RULING_LOG_KEY, 'broken');
		clock.advance(3000);
		expect(readings.rulingLogCount).toBe(0);
		readings.dispose();
	});

	it.each([
		{ remaining: 0, text: '00:00' },
		{ remaining: 59, text: '00:59' },
		{ remaining: 600, text: '10:00' },
		{ remaining: 5400, text: '90:00' }
	])('formats $remaining s as $text', ({ remaining, text }) => {
		const clock = new FakeClock(T0);
		const store = new MemoryStore({
			[TIMER_RECORD_KEY]: record({ baseSeconds: 5400, timers: { [MAIN]: { startedAt: null, pausedRemaining: remaining } } })
		});
		const readings = readingsOver(store, clock);
		expect(`${readings.mm}:${readings.ss}`).toBe(text);
		readings.dispose();
	});
});

describe('the timer store as the navigation’s timer source', () => {
	it('reads the main timer and round', () => {
		const clock = new FakeClock(T0);
		const store = new TimerStore({ clock, store: new MemoryStore() });
		const source: TimerSource = store;
		store.round = 4;
		store.start();
		clock.advance(400);
		// The main timer's next second, 600 ms away.
		expect(source.read(clock.now())).toMatchObject({ running: true, remaining: 1500, msToNextChange: 600 });
		let told = 0;
		const stop = source.subscribe(() => told++);
		store.stop();
		stop();
		store.reset();
		expect(told).toBe(1);
		clock.advance(0);
		expect(source.read(clock.now())).toEqual({
			running: false,
			remaining: 1500,
			baseSeconds: 1500,
			round: 5,
			msToNextChange: null
		});
	});
});
