/**
 * Delivers the round's alerts as system notifications in the desktop program: a one-shot timer per
 * alert, re-armed from the wall clock every 15 s and whenever the window wakes.
 */
import type { Cancel, Clock } from '$lib/clock';
import { invokeNative } from '$lib/platform';
import type { Alert } from './alerts';
import type { AlertScheduler } from './hand-over';
import { OneShotAlerts } from './one-shot-alerts';
import { desktopFacility, desktopPermission } from './permission';

export const RECHECK_MS = 15_000;

export interface DesktopNotifier {
	/** The shell reports notifications as allowed. */
	allowed(): Promise<boolean>;
	/** Asks for the permission; the shell's answer. */
	requestPermission(): Promise<unknown>;
	post(title: string, body: string, sound: boolean): Promise<void>;
}

/** Runs `wake` whenever the window may have slept: it gains focus or its visibility changes. */
export type WakeSignals = (wake: () => void) => Cancel;

export const nativeNotifier: DesktopNotifier = {
	allowed: async () => (await desktopPermission(desktopFacility).query()) === 'granted',
	requestPermission: () => invokeNative('plugin:notification|request_permission'),
	async post(title, body, sound) {
		await invokeNative('plugin:notification|notify', {
			options: sound ? { title, body, sound: 'default' } : { title, body }
		});
	}
};

export const pageWakeSignals: WakeSignals = (wake) => {
	if (typeof window === 'undefined' || typeof document === 'undefined') return () => {};
	window.addEventListener('focus', wake);
	document.addEventListener('visibilitychange', wake);
	return () => {
		window.removeEventListener('focus', wake);
		document.removeEventListener('visibilitychange', wake);
	};
};

export class DesktopAlertScheduler implements AlertScheduler {
	readonly #clock: Clock;
	readonly #notifier: DesktopNotifier;
	readonly #wakeSignals: WakeSignals;
	readonly #alerts: OneShotAlerts;
	#stopRecheck: Cancel | null = null;
	#stopListening: Cancel | null = null;

	constructor(clock: Clock, notifier: DesktopNotifier = nativeNotifier, wakeSignals: WakeSignals = pageWakeSignals) {
		this.#clock = clock;
		this.#notifier = notifier;
		this.#wakeSignals = wakeSignals;
		this.#alerts = new OneShotAlerts(clock, {
			send: (alert) => this.#send(alert),
			armedChanged: (armed) => this.#recheckWhile(armed > 0)
		});
	}

	async sync(alerts: Alert[]): Promise<void> {
		this.#alerts.setPending(alerts);
		this.#stopListening ??= this.#wakeSignals(() => void this.#alerts.pass());
		await this.#alerts.pass();
	}

	async cancelAll(): Promise<void> {
		this.#alerts.setPending([]);
		await this.#alerts.pass();
	}

	show(alert: Alert): Promise<void> {
		return this.#alerts.deliverOnce(alert);
	}

	/** Removes the wake-up listeners and every timer (tests and teardown). */
	dispose(): void {
		this.#alerts.disarm();
		this.#stopListening?.();
		this.#stopListening = null;
	}

	/** Re-arms every timer from the wall clock every 15 s while any is armed. */
	#recheckWhile(armed: boolean): void {
		if (armed) {
			this.#stopRecheck ??= this.#clock.every(RECHECK_MS, () => void this.#alerts.pass());
		} else {
			this.#stopRecheck?.();
			this.#stopRecheck = null;
		}
	}

	async #send(alert: Alert): Promise<void> {
		try {
			if (!(await this.#notifier.allowed())) {
				if ((await this.#notifier.requestPermission()) !== 'granted') return;
			}
			await this.#notifier.post(alert.title, alert.body, alert.sound);
		} catch (error) {
			console.warn('[notif] desktop delivery failed', error);
		}
	}
}
