import { describe, expect, it } from 'vitest';
import type { Clock } from '$lib/clock';
import { TICK_MARGIN_MS } from '$lib/drawing-ticker';
import { FakeClock, FakeVisibility, MemoryStore } from '$lib/testing/fakes';
import { HallFollower } from 'ui/display/hall-follower.svelte';
import { readRulingLogCount } from './ruling-count';
import { StatusReadings } from './status-readings.svelte';
import { ScreenClock } from 'ui/timer/screen-clock.svelte';
import { TimerStore } from 'ui/timer/timer-store.svelte';
import { TIMER_STATE_KEY } from 'ui/timer/timer-record';

const T0 = Date.UTC(2026, 8, 6, 10, 0, 0);
/** The round started 400 ms into a second, so its digits change 600 ms after T0 and every second on. */
const STARTED_AT = T0 - 60_400;
const MAIN = 'メインタイマー';

/** Counts every timer callback the views run: each one is a wake of the page. */
class CountingClock implements Clock {
	wakes = 0;
	constructor(readonly inner: FakeClock) {}
	now = () => this.inner.now();
	after = (ms: number, run: () => void) => this.inner.after(ms, () => (this.wakes++, run()));
	every = (ms: number, run: () => void) => this.inner.every(ms, () => (this.wakes++, run()));
}

/** The three views that draw the round's time: each gives the main timer's shown text. */
const VIEWS = [
	{
		name: 'the timer screen',
		open(clock: Clock, store: MemoryStore, visibility: FakeVisibility) {
			const timer = new TimerStore({ clock, store });
			const screen = new ScreenClock(clock, timer, visibility);
			const stop = screen.start();
			const text = () => {
				const left = timer.getMainRemaining(screen.now);
				return `${String(Math.floor(left / 60)).padStart(2, '0')}:${String(left % 60).padStart(2, '0')}`;
			};
			return { text, stop };
		}
	},
	{
		name: 'the navigation',
		open(clock: Clock, store: MemoryStore, visibility: FakeVisibility) {
			const timer = new TimerStore({ clock, store });
			const readings = new StatusReadings({ clock, timer, countRulings: () => readRulingLogCount(store), visibility });
			return { text: () => `${readings.mm}:${readings.ss}`, stop: () => readings.dispose() };
		}
	},
	{
		name: 'the hall display',
		open(clock: Clock, store: MemoryStore, visibility: FakeVisibility) {
			const follower = new HallFollower({ clock, store, events: () => () => {}, visibility });
			const stop = follower.start();
			return { text: () => follower.reading.main.text, stop };
		}
	}
];

function runningRound(): MemoryStore {
	const timers = { [MAIN]: { startedAt: STARTED_AT, pausedRemaining: null } };
	const record = { running: true, baseSeconds: 1500, round: 1, timers, notified: {}, roundStartedAt: STARTED_AT };
	return new MemoryStore({ [TIMER_STATE_KEY]: JSON.stringify(record) });
}

describe.each(VIEWS)('$name while a round runs', ({ open }) => {
	it('wakes once per shown second, exactly as the digits change', () => {
		const fake = new FakeClock(T0);
		const clock = new CountingClock(fake);
		const view = open(clock, runningRound(), new FakeVisibility());
		expect(view.text()).toBe('24:00');
		fake.advance(600 + TICK_MARGIN_MS);
		expect(view.text()).toBe('23:59');
		const before = clock.wakes;
		fake.advance(10_000);
		expect(view.text()).toBe('23:49');
		// Views may share one wake per second; a view that polls faster than its digits change
		// (or a second late) fails here.
		expect(clock.wakes - before).toBeLessThanOrEqual(10 * 2);
		view.stop();
		expect(fake.armed).toBe(0);
	});

	it('runs nothing while hidden and shows the exact time the moment it is shown again', () => {
		const fake = new FakeClock(T0);
		const clock = new CountingClock(fake);
		const visibility = new FakeVisibility();
		const view = open(clock, runningRound(), visibility);
		fake.advance(1000);
		visibility.hide();
		expect(fake.armed).toBe(0);
		const shownWhenHidden = view.text();
		const wakes = clock.wakes;
		fake.advance(90_250);
		expect([clock.wakes, view.text()]).toEqual([wakes, shownWhenHidden]);

		visibility.show();
		// T0 + 91 250 ms: 151.65 s into the round.
		expect(view.text()).toBe('22:29');
		fake.advance(350 + TICK_MARGIN_MS);
		expect(view.text()).toBe('22:28');
		view.stop();
	});
});
