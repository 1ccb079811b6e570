/**
 * Delivers the round's alerts as notifications in a plain browser: a one-shot timer per alert,
 * re-armed from the wall clock whenever the page wakes, and the same alarms in a dedicated worker,
 * whose timers a hidden tab does not hold back; whichever fires first delivers. While a timer is
 * armed the page holds a browser lock, which keeps the browser from freezing or discarding it in
 * the background. Each delivery key goes out at most once per run, and only while the permission
 * is granted; an alert that finds it missing waits for a later pass.
 */
import type { Clock } from '$lib/clock';
import { isNativeApp } from '$lib/platform';
import { readAlarmDue, type Alarm, type SetAlarmsMessage } from './alarm-clock';
import { deliveryKey, type Alert } from './alerts';
import { OneShotScheduler, type WakeSignals } from './one-shot-scheduler';
import { notificationOptions, showMessage, type TimerNotificationOptions } from './notification-options';

export const LOCK_NAME = 'quillet-timer';
export const WORKER_WAIT_MS = 2000;

export interface TimerWorkerRegistration {
	readonly active: { postMessage(message: unknown): void } | null;
	/** Absent where the registration cannot show notifications. */
	readonly showNotification?: (title: string, options: TimerNotificationOptions) => Promise<void>;
}

export interface WorkerContainer {
	getRegistration(clientUrl?: string): Promise<TimerWorkerRegistration | undefined>;
	/** Settles once a registration has an active worker; never, while none is registered. */
	readonly ready: Promise<TimerWorkerRegistration>;
}

export interface TimerLocks {
	/** Holds the lock from when it is granted until `hold` settles. */
	request(name: string, options: { mode: 'exclusive' }, hold: () => Promise<void>): Promise<unknown>;
}

/** The page's end of the alarm worker. */
export interface AlarmLine {
	/** The worker's alarms become exactly these. */
	set(alarms: Alarm[]): void;
}

export interface WebSchedulerDeps {
	/** The page's visibility changing, the page being shown again, the window gaining focus. */
	wakeSignals: WakeSignals;
	locks(): TimerLocks | undefined;
	/** The page's notification permission right now. */
	permission(): string | undefined;
	/** None without service workers or under a native shell. */
	workers(): WorkerContainer | undefined;
	/** Shows a notification of the page itself; may throw. */
	pageNotification(title: string, options: TimerNotificationOptions): void;
	/**
	 * Starts the alarm worker, which calls `due` with an alarm's key when it falls due; none where
	 * no worker can run. The page's own timers stand in for a worker that is missing or fails.
	 */
	alarmWorker(due: (key: string) => void): AlarmLine | undefined;
}

function pageNavigator(): Navigator | undefined {
	return typeof navigator === 'undefined' ? undefined : navigator;
}

function pageNotificationClass(): (new (title: string, options: object) => unknown) | undefined {
	const facility: unknown = (globalThis as { Notification?: unknown }).Notification;
	return typeof facility === 'function' ? (facility as new (title: string, options: object) => unknown) : undefined;
}

export const pageDeps: WebSchedulerDeps = {
	wakeSignals(wake) {
		if (typeof window === 'undefined' || typeof document === 'undefined') return () => {};
		window.addEventListener('focus', wake);
		window.addEventListener('pageshow', wake);
		document.addEventListener('visibilitychange', wake);
		return () => {
			window.removeEventListener('focus', wake);
			window.removeEventListener('pageshow', wake);
			document.removeEventListener('visibilitychange', wake);
		};
	},
	locks() {
		const locks: unknown = pageNavigator()?.locks;
		if (typeof locks !== 'object' || locks === null) return undefined;
		return typeof (locks as { request?: unknown }).request === 'function' ? (locks as TimerLocks) : undefined;
	},
	permission() {
		const permission: unknown = (pageNotificationClass() as { permission?: unknown } | undefined)?.permission;
		return typeof permission === 'string' ? permission : undefined;
	},
	workers() {
		if (isNativeApp()) return undefined;
		try {
			return (pageNavigator()?.serviceWorker as WorkerContainer | undefined) ?? undefined;
		} catch {
			return undefined;
		}
	},
	pageNotification(title, options) {
		const PageNotification = pageNotificationClass();
		if (PageNotification) new PageNotification(title, options);
	},
	alarmWorker(due) {
		if (typeof Worker !== 'function') return undefined;
		try {
			// The worker is a file of the build on the page's own origin, which the policy admits.
			const worker = new Worker(new URL('./alarm-worker.ts', import.meta.url), { type: 'module', name: 'quillet-alarms' });
			let failed = false;
			worker.addEventListener('message', (event) => {
				const key = readAlarmDue(event.data);
				if (key !== undefined) due(key);
			});
			worker.addEventListener('error', () => {
				failed = true;
				worker.terminate();
			});
			return {
				set(alarms) {
					if (failed) return;
					const message: SetAlarmsMessage = { type: 'alarms', alarms };
					worker.postMessage(message);
				}
			};
		} catch {
			return undefined;
		}
	}
};

/** Holds the named lock while asked to; without a lock manager it holds nothing. */
class HeldLock {
	readonly #locks: () => TimerLocks | undefined;
	#letGo: (() => void) | null = null;

	constructor(locks: () => TimerLocks | undefined) {
		this.#locks = locks;
	}

	hold(): void {
		if (this.#letGo) return;
		const manager = this.#locks();
		if (!manager) return;
		let letGo!: () => void;
		const held = new Promise<void>((resolve) => (letGo = resolve));
		this.#letGo = letGo;
		try {
			// A refused or failed request leaves the page without the lock, nothing more.
			manager.request(LOCK_NAME, { mode: 'exclusive' }, () => held).catch(() => undefined);
		} catch {
			this.#letGo = null;
		}
	}

	release(): void {
		this.#letGo?.();
		this.#letGo = null;
	}
}

export class WebAlertScheduler extends OneShotScheduler {
	readonly #deps: WebSchedulerDeps;
	readonly #lock: HeldLock;
	#registration: TimerWorkerRegistration | undefined;
	/** Started with the first alarm; null where none could start. */
	#alarms: AlarmLine | null | undefined;

	constructor(clock: Clock, deps: WebSchedulerDeps = pageDeps) {
		super(clock, deps.wakeSignals);
		this.#deps = deps;
		this.#lock = new HeldLock(() => deps.locks());
	}

	/** Without the permission at this moment the alert stays pending for a later pass. */
	protected override mayDeliver(): boolean {
		return this.#deps.permission() === 'granted';
	}

	protected override armedChanged(armed: number): void {
		if (armed > 0) this.#lock.hold();
		else this.#lock.release();
	}

	protected override armed(alerts: readonly Alert[]): void {
		if (this.#alarms === undefined) {
			if (alerts.length === 0) return;
			this.#alarms = this.#startAlarms();
		}
		this.#alarms?.set(alerts.map((a) => ({ key: deliveryKey(a), at: a.at })));
	}

	#startAlarms(): AlarmLine | null {
		try {
			return this.#deps.alarmWorker((key) => void this.deliverDue(key)) ?? null;
		} catch {
			return null;
		}
	}

	protected async send(alert: Alert): Promise<void> {
		const options = notificationOptions(alert);
		const registration = await this.#workerRegistration();
		if (registration) {
			if (typeof registration.showNotification !== 'function') {
				try {
					registration.active?.postMessage(showMessage(alert));
				} catch {
					// A worker that cannot take the message loses the alert.
				}
				return;
			}
			try {
				await registration.showNotification(alert.title, options);
				return;
			} catch {
				// The page shows it itself.
			}
		}
		try {
			this.#deps.pageNotification(alert.title, options);
		} catch {
			// Errors of the page notification are ignored.
		}
	}

	async #workerRegistration(): Promise<TimerWorkerRegistration | undefined> {
		if (this.#registration) return this.#registration;
		const found = await this.#lookUpRegistration();
		if (found) this.#registration = found;
		return found;
	}

	async #lookUpRegistration(): Promise<TimerWorkerRegistration | undefined> {
		try {
			const workers = this.#deps.workers();
			if (!workers) return undefined;
			const registration = await workers.getRegistration('/');
			if (!registration) return undefined;
			if (registration.active) return registration;
			return await this.#readyWithin(workers, WORKER_WAIT_MS);
		} catch {
			return undefined;
		}
	}

	#readyWithin(workers: WorkerContainer, ms: number): Promise<TimerWorkerRegistration | undefined> {
		return new Promise((resolve) => {
			const stop = this.clock.after(ms, () => resolve(undefined));
			workers.ready.then(
				(registration) => {
					stop();
					resolve(registration);
				},
				() => {
					stop();
					resolve(undefined);
				}
			);
		});
	}
}
