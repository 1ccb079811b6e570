/**
 * Delivers the round's alerts as system notifications in the desktop program: a one-shot timer per
 * alert, re-armed from the wall clock every 15 s and whenever the window wakes.
 */
import type { Cancel, Clock } from '$lib/clock';
import { invokeNative } from '$lib/platform';
import type { Alert } from './alerts';
import { OneShotScheduler, type WakeSignals } from './one-shot-scheduler';
import { desktopFacility, desktopPermission } from './permission';

export const RECHECK_MS = 15_000;

export interface DesktopNotifier {
	/** The shell reports notifications as allowed. */
	allowed(): Promise<boolean>;
	/** Asks for the permission; the shell's answer. */
	requestPermission(): Promise<unknown>;
	post(title: string, body: string, sound: boolean): Promise<void>;
}

export type { WakeSignals };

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

export class DesktopAlertScheduler extends OneShotScheduler {
	readonly #notifier: DesktopNotifier;
	#stopRecheck: Cancel | null = null;

	constructor(clock: Clock, notifier: DesktopNotifier = nativeNotifier, wakeSignals: WakeSignals = pageWakeSignals) {
		super(clock, wakeSignals);
		this.#notifier = notifier;
	}

	/** Re-arms every timer from the wall clock every 15 s while any is armed. */
	protected override armedChanged(armed: number): void {
		if (armed > 0) {
			this.#stopRecheck ??= this.clock.every(RECHECK_MS, () => void this.pass());
		} else {
			this.#stopRecheck?.();
			this.#stopRecheck = null;
		}
	}

	protected async send(alert: Alert): Promise<void> {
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
