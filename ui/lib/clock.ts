/**
 * Wall-clock time and timers behind one seam, so that time-dependent models can be driven by a
 * fake clock in tests. Times are milliseconds since the Unix epoch.
 */
export type Cancel = () => void;

export interface Clock {
	now(): number;
	/** Runs `run` once after `ms`; the returned function cancels it. */
	after(ms: number, run: () => void): Cancel;
	/** Runs `run` every `ms` until cancelled. */
	every(ms: number, run: () => void): Cancel;
}

/** The longest delay a page timer holds; a longer one fires at once. */
export const LONGEST_TIMER_MS = 2 ** 31 - 1;

export const systemClock: Clock = {
	now: () => Date.now(),
	after(ms, run) {
		// An alert weeks away is reached in steps, each within what a page timer can hold.
		let id: ReturnType<typeof setTimeout>;
		const arm = (left: number) => {
			id = left > LONGEST_TIMER_MS ? setTimeout(() => arm(left - LONGEST_TIMER_MS), LONGEST_TIMER_MS) : setTimeout(run, left);
		};
		arm(ms);
		return () => clearTimeout(id);
	},
	every(ms, run) {
		const id = setInterval(run, ms);
		return () => clearInterval(id);
	}
};

/** The furthest a date lies from the epoch either way, in milliseconds. */
const DATE_RANGE_MS = 8.64e15;

/** Whether a stored number is an instant that can be shown as a date and time. */
export const isInstant = (value: unknown): value is number =>
	typeof value === 'number' && Math.abs(value) <= DATE_RANGE_MS;
