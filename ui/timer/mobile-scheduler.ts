/**
 * Puts the round's alerts on the mobile system's schedule ahead of time, so they arrive while the
 * app sleeps. Operations run one after another through one queue, so a cancel and the schedule
 * that follows never interleave with another sync.
 */
import type { Clock } from '$lib/clock';
import type { LocalNotification, MobileLocalNotifications } from '$lib/platform';
import type { Alert } from './alerts';
import type { AlertScheduler } from './hand-over';

/** Alerts due sooner than this are left to the firing check. */
export const LEAD_MS = 250;
export const SHOW_DELAY_MS = 1500;
/** The timer's ids on the system's schedule; lower ids are left from an older numbering. */
export const TIMER_IDS = { first: 1000, last: 1099 } as const;

export function localNotification(alert: Alert, at: number): LocalNotification {
	const notification: LocalNotification = {
		id: alert.id,
		title: alert.title,
		body: alert.body,
		schedule: { at: new Date(at), allowWhileIdle: true },
		isExactNotification: true,
		isExactMandatory: false,
		channelId: alert.sound ? 'timer-alerts-v2' : 'timer-alerts-silent-v2',
		smallIcon: 'ic_stat_icon',
		iconColor: '#0891b2',
		group: 'quillet-timer',
		threadIdentifier: 'quillet-timer',
		extra: { key: alert.key, kind: alert.kind }
	};
	if (alert.sound) notification.sound = 'alert.wav';
	return notification;
}

export class MobileAlertScheduler implements AlertScheduler {
	readonly #plugin: MobileLocalNotifications;
	readonly #clock: Clock;
	#queue: Promise<void> = Promise.resolve();
	#legacySwept = false;

	constructor(plugin: MobileLocalNotifications, clock: Clock) {
		this.#plugin = plugin;
		this.#clock = clock;
	}

	sync(alerts: Alert[]): Promise<void> {
		return this.#enqueue(async () => {
			if (!this.#legacySwept) {
				this.#legacySwept = await this.#step('legacy sweep', () => this.#cancelPending((id) => id < TIMER_IDS.first));
			}
			await this.#step('cancel pending', () => this.#cancelTimerRange());
			const now = this.#clock.now();
			await this.#schedule(alerts.filter((a) => a.at > now + LEAD_MS).map((a) => localNotification(a, a.at)));
		});
	}

	cancelAll(): Promise<void> {
		return this.#enqueue(() => this.#cancelTimerRange());
	}

	show(alert: Alert): Promise<void> {
		return this.#enqueue(() => this.#schedule([localNotification(alert, this.#clock.now() + SHOW_DELAY_MS)]));
	}

	#enqueue(task: () => Promise<void>): Promise<void> {
		const run = this.#queue.then(task).catch((error: unknown) => console.error('[notif] scheduler task failed', error));
		this.#queue = run;
		return run;
	}

	/** Runs one cancel step of a sync; a failure is logged and the sync goes on. */
	async #step(name: string, run: () => Promise<void>): Promise<boolean> {
		try {
			await run();
			return true;
		} catch (error) {
			console.warn(`[notif] ${name} failed`, error);
			return false;
		}
	}

	#cancelTimerRange(): Promise<void> {
		return this.#cancelPending((id) => id >= TIMER_IDS.first && id <= TIMER_IDS.last);
	}

	async #cancelPending(matches: (id: number) => boolean): Promise<void> {
		const pending = (await this.#plugin.getPending())?.notifications;
		const ids = (Array.isArray(pending) ? pending : [])
			.map((each: { id?: unknown }) => each?.id)
			.filter((id): id is number => typeof id === 'number' && matches(id));
		if (ids.length > 0) await this.#plugin.cancel({ notifications: ids.map((id) => ({ id })) });
	}

	async #schedule(notifications: LocalNotification[]): Promise<void> {
		if (notifications.length === 0) return;
		const answer = await this.#plugin.schedule({ notifications });
		const warning = answer?.warning;
		if (warning) console.warn('[notif] schedule warning', warning.code, warning.message);
	}
}
