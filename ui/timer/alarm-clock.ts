/**
 * The web edition's alarm clock: one one-shot timer per upcoming alert, kept in a dedicated worker
 * so that a hidden tab still wakes on time. Browsers hold a background page's timers to a budget
 * and, after some minutes hidden, to about one wake-up a minute when they were armed from inside
 * other timers; a dedicated worker's timers are not held back so. The clock only wakes the page
 * with the alert's delivery key: the page alone decides whether to deliver, so every key still
 * goes out at most once however many of its timers fire.
 *
 * The worker bundles this module, so it imports nothing of the page.
 */
import type { Cancel, Clock } from '$lib/clock';

/** One alarm: the alert's delivery key and its due instant. */
export interface Alarm {
	key: string;
	at: number;
}

/** Page to worker: the alarms become exactly these (an empty list cancels them all). */
export interface SetAlarmsMessage {
	type: 'alarms';
	alarms: Alarm[];
}

/** Worker to page: the alarm of `key` is due. */
export interface AlarmDueMessage {
	type: 'due';
	key: string;
}

const isAlarm = (value: unknown): value is Alarm => {
	if (typeof value !== 'object' || value === null) return false;
	const { key, at } = value as Record<string, unknown>;
	return typeof key === 'string' && typeof at === 'number' && Number.isFinite(at);
};

/** The alarms of a well-formed message from the page; undefined for anything else. */
export function readSetAlarms(data: unknown): Alarm[] | undefined {
	if (typeof data !== 'object' || data === null) return undefined;
	const { type, alarms } = data as { type?: unknown; alarms?: unknown };
	if (type !== 'alarms' || !Array.isArray(alarms)) return undefined;
	return alarms.filter(isAlarm);
}

/** The key of a well-formed due message from the worker; undefined for anything else. */
export function readAlarmDue(data: unknown): string | undefined {
	if (typeof data !== 'object' || data === null) return undefined;
	const { type, key } = data as { type?: unknown; key?: unknown };
	return type === 'due' && typeof key === 'string' ? key : undefined;
}

export class AlarmClock {
	readonly #clock: Clock;
	readonly #ring: (key: string) => void;
	readonly #armed = new Map<string, { at: number; cancel: Cancel }>();
	/** Keys rung already; a plan that names one again does not ring it twice. */
	readonly #rung = new Set<string>();

	constructor(clock: Clock, ring: (key: string) => void) {
		this.#clock = clock;
		this.#ring = ring;
	}

	/** The armed alarms become exactly `alarms`; those kept with the same instant run on untouched. */
	set(alarms: readonly Alarm[]): void {
		const wanted = new Map(alarms.filter((a) => !this.#rung.has(a.key)).map((a) => [a.key, a.at]));
		for (const [key, armed] of this.#armed) {
			if (wanted.get(key) === armed.at) continue;
			armed.cancel();
			this.#armed.delete(key);
		}
		for (const [key, at] of wanted) {
			if (!this.#armed.has(key)) this.#arm(key, at);
		}
	}

	/** Number of alarms armed. */
	get armed(): number {
		return this.#armed.size;
	}

	#arm(key: string, at: number): void {
		const cancel = this.#clock.after(Math.max(0, at - this.#clock.now()), () => {
			// A timer may fire before its instant when the wall clock was set back: wait the rest.
			if (this.#clock.now() < at) {
				this.#arm(key, at);
				return;
			}
			this.#armed.delete(key);
			this.#rung.add(key);
			this.#ring(key);
		});
		this.#armed.set(key, { at, cancel });
	}
}
