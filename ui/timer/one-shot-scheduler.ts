/**
 * The core of the page-side alert schedulers: one one-shot timer per pending alert, armed from
 * the wall clock on every pass (timers of a hidden or sleeping page may fire late or not at all,
 * so each pass cancels and re-arms them all), and each delivery key delivered at most once per run,
 * whichever of its timer, a pass or the firing check gets there first.
 */
import type { Cancel, Clock } from '$lib/clock';
import { deliveryKey, type Alert } from './alerts';
import type { AlertScheduler } from './hand-over';

/** Runs `wake` whenever the page may have slept; returns the function that stops listening. */
export type WakeSignals = (wake: () => void) => Cancel;

export abstract class OneShotScheduler implements AlertScheduler {
	protected readonly clock: Clock;
	readonly #wakeSignals: WakeSignals;
	readonly #armed = new Map<string, Cancel>();
	readonly #delivered = new Set<string>();
	#pending: Alert[] = [];
	#stopListening: Cancel | null = null;

	constructor(clock: Clock, wakeSignals: WakeSignals) {
		this.clock = clock;
		this.#wakeSignals = wakeSignals;
	}

	/** Sends one alert; called once per delivery key. */
	protected abstract send(alert: Alert): Promise<void>;

	/** Whether an alert may be delivered now; one that may not stays pending for a later pass. */
	protected mayDeliver(): boolean {
		return true;
	}

	/** Called whenever the number of armed timers may have changed. */
	protected armedChanged(_armed: number): void {}

	/** Called after every pass with the alerts it armed a timer for (none after a cancel). */
	protected armed(_alerts: readonly Alert[]): void {}

	async sync(alerts: Alert[]): Promise<void> {
		this.#pending = alerts.filter((a) => !this.#delivered.has(deliveryKey(a)));
		this.#stopListening ??= this.#wakeSignals(() => void this.pass());
		await this.pass();
	}

	async cancelAll(): Promise<void> {
		this.#pending = [];
		await this.pass();
	}

	show(alert: Alert): Promise<void> {
		return this.deliverOnce(alert);
	}

	/** Removes the wake-up listeners and every timer (tests and teardown). */
	dispose(): void {
		this.#disarmAll();
		this.armedChanged(0);
		this.armed([]);
		this.#stopListening?.();
		this.#stopListening = null;
	}

	/** Re-arms a timer for every pending alert still to come and delivers those already due. */
	protected async pass(): Promise<void> {
		this.#disarmAll();
		const now = this.clock.now();
		const due: Alert[] = [];
		const armed: Alert[] = [];
		for (const a of this.#pending) {
			const key = deliveryKey(a);
			if (this.#delivered.has(key)) continue;
			if (a.at <= now) {
				due.push(a);
				continue;
			}
			armed.push(a);
			this.#armed.set(
				key,
				this.clock.after(a.at - now, () => {
					this.#armed.delete(key);
					this.armedChanged(this.#armed.size);
					void this.deliverOnce(a);
				})
			);
		}
		this.armedChanged(this.#armed.size);
		this.armed(armed);
		await Promise.all(due.map((a) => this.deliverOnce(a)));
	}

	/**
	 * Another timer of the alert with delivery key `key` fired: delivers it once if it is still
	 * pending and due. A key that is no longer pending (delivered, or taken off the schedule) or
	 * not yet due is left alone.
	 */
	protected deliverDue(key: string): Promise<void> {
		const a = this.#pending.find((each) => deliveryKey(each) === key);
		return a && a.at <= this.clock.now() ? this.deliverOnce(a) : Promise.resolve();
	}

	protected deliverOnce(alert: Alert): Promise<void> {
		const key = deliveryKey(alert);
		if (this.#delivered.has(key)) return Promise.resolve();
		if (!this.mayDeliver()) return Promise.resolve();
		// Recorded before sending, so a timer and the firing check that meet here send once.
		this.#delivered.add(key);
		this.#pending = this.#pending.filter((a) => deliveryKey(a) !== key);
		this.#armed.get(key)?.();
		this.#armed.delete(key);
		this.armedChanged(this.#armed.size);
		return this.send(alert);
	}

	#disarmAll(): void {
		for (const cancel of this.#armed.values()) cancel();
		this.#armed.clear();
	}
}
