import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { LONGEST_TIMER_MS, systemClock } from './clock';

describe('the system clock', () => {
	beforeEach(() => vi.useFakeTimers());
	afterEach(() => vi.useRealTimers());

	it.each([
		{ name: 'a short delay', ms: 1500 },
		{ name: 'the longest a page timer holds', ms: LONGEST_TIMER_MS },
		// 40,000 minutes: a page timer given this much fires at once.
		{ name: 'a delay past what a page timer holds', ms: 40_000 * 60_000 },
		{ name: 'several steps long', ms: 3 * LONGEST_TIMER_MS + 5 }
	])('runs after $name, never sooner', ({ ms }) => {
		const run = vi.fn();
		systemClock.after(ms, run);
		vi.advanceTimersByTime(ms - 1);
		expect(run).not.toHaveBeenCalled();
		vi.advanceTimersByTime(1);
		expect(run).toHaveBeenCalledTimes(1);
	});

	it('cancels a long delay in any of its steps', () => {
		const run = vi.fn();
		const cancel = systemClock.after(2 * LONGEST_TIMER_MS + 10, run);
		vi.advanceTimersByTime(LONGEST_TIMER_MS + 1);
		cancel();
		vi.advanceTimersByTime(2 * LONGEST_TIMER_MS);
		expect(run).not.toHaveBeenCalled();
	});
});
