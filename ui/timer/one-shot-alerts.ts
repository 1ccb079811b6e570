/**
 * The core of the page-side alert schedulers: one one-shot timer per pending alert, armed from
 * the wall clock on every pass (timers of a hidden or sleeping page may fire late or not at all,
 * so each pass cancels and re-arms them all), and each delivery key delivered at most once per run,
 * whichever of its timer, a pass or the firing check gets there first.
 */
import type { Cancel, Clock } from '$lib/clock';
import { deliveryKey, type Alert } from './alerts';

export interface OneShotHooks {
	/** Sends one alert; called once per delivery key. */
	send(alert: Alert): Promise<void>;
	/** Whether an alert may be delivered now; one that may not stays pending for a later pass. */
	mayDeliver?(): boolean;
	/** Called whenever the number of armed timers may have changed. */
	armedChanged?(armed: number): void;
}

export class OneShotAlerts {
	readonly #clock: Clock;
	readonly #hooks: OneShotHooks;
	readonly #armed = new Map<string, Cancel>();
	readonly #delivered = new Set<string>();
	#pending: Alert[] = [];

	constructor(clock: Clock, hooks: OneShotHooks) {
		this.#clock = clock;
		this.#hooks = hooks;
	}

	/** The pending alerts become `alerts`, less those already delivered. */
	setPending(alerts: Alert[]): void {
		this.#pending = alerts.filter((a) => !this.#delivered.has(deliveryKey(a)));
	}

	get armed(): number {
		return this.#armed.size;
	}

	/** Re-arms a timer for every pending alert still to come and delivers those already due. */
	async pass(): Promise<void> {
		this.#disarmAll();
		const now = this.#clock.now();
		const due: Alert[] = [];
		for (const a of this.#pending) {
			const key = deliveryKey(a);
			if (this.#delivered.has(key)) continue;
			if (a.at <= now) {
				due.push(a);
				continue;
			}
			this.#armed.set(
				key,
				this.#clock.after(a.at - now, () => {
					this.#armed.delete(key);
					this.#hooks.armedChanged?.(this.#armed.size);
					void this.deliverOnce(a);
				})
			);
		}
		this.#hooks.armedChanged?.(this.#armed.size);
		await Promise.all(due.map((a) => this.deliverOnce(a)));
	}

	deliverOnce(alert: Alert): Promise<void> {
		const key = deliveryKey(alert);
		if (this.#delivered.has(key)) return Promise.resolve();
		if (this.#hooks.mayDeliver && !this.#hooks.mayDeliver()) return Promise.resolve();
		// Recorded before sending, so a timer and the firing check that meet here send once.
		this.#delivered.add(key);
		this.#pending = this.#pending.filter((a) => deliveryKey(a) !== key);
		this.#armed.get(key)?.();
		this.#armed.delete(key);
		this.#hooks.armedChanged?.(this.#armed.size);
		return this.#hooks.send(alert);
	}

	/** Cancels every armed timer; the pending alerts stay for the next pass. */
	disarm(): void {
		this.#disarmAll();
		this.#hooks.armedChanged?.(0);
	}

	#disarmAll(): void {
		for (const cancel of this.#armed.values()) cancel();
		this.#armed.clear();
	}
}
