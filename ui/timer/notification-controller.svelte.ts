/**
 * The one notification controller of the run: the preferences and permission (`settings`) and
 * the round's alerts. After `init()` it hands the upcoming alerts to the host's alert scheduler
 * 100 ms after every change they depend on, checks once a second for alerts that fell due, keeps
 * the screen awake while the round runs, and catches up when the page becomes visible again.
 */
import type { Cancel, Clock } from '$lib/clock';
import { upcomingAlerts, type Alert } from './alerts';
import { noExtendedTables, type ExtendedTableSource } from './extended-tables';
import { FiringLoop, type FiringEffects, type FiringState, type HostKind } from './firing-check';
import { HandOver, type AlertScheduler, type HandOverPlan } from './hand-over';
import type { NotificationSettings } from './notification-settings.svelte';
import type { TimerStore } from './timer-store.svelte';

/** The reasons the screen is kept awake; the timer holds "timer" while its round runs. */
export interface ScreenHolds {
	acquire(reason: 'timer'): Promise<void>;
	release(reason: 'timer'): Promise<void>;
}

/** Runs `visible` whenever the page becomes visible again or is shown again. */
export type VisibleAgainSignals = (visible: () => void) => Cancel;

export interface ControllerDeps {
	clock: Clock;
	timer: TimerStore;
	settings: NotificationSettings;
	host: HostKind;
	/** Chosen once, at `init()`. */
	createScheduler: () => AlertScheduler;
	tone: { play(count: number): void };
	vibrate: (type: 'success' | 'warning') => void;
	holds: ScreenHolds;
	visibleAgain: VisibleAgainSignals;
	/** The tables of the round granted extra time; none when omitted. */
	extendedTables?: ExtendedTableSource;
}

export class NotificationController {
	readonly settings: NotificationSettings;
	readonly #deps: ControllerDeps;
	#scheduler: AlertScheduler | null = null;
	#handOver: HandOver | null = null;
	#firing: FiringLoop | null = null;
	#holdingScreen = false;
	#stops: Cancel[] = [];
	#started: Promise<void> | null = null;
	readonly #tables: ExtendedTableSource;

	constructor(deps: ControllerDeps) {
		this.#deps = deps;
		this.settings = deps.settings;
		this.#tables = deps.extendedTables ?? noExtendedTables;
	}

	/**
	 * Starts the controller once; later calls return the same start. The first firing check waits
	 * for the permission, so alerts missed while the program was closed are shown, not only marked.
	 */
	init(): Promise<void> {
		this.#started ??= this.#start();
		return this.#started;
	}

	/** The scheduler chosen at `init()`; null before. */
	get scheduler(): AlertScheduler | null {
		return this.#scheduler;
	}

	async #start(): Promise<void> {
		const { clock, timer, settings } = this.#deps;
		const scheduler = this.#deps.createScheduler();
		this.#scheduler = scheduler;
		this.#handOver = new HandOver(clock, () => this.#plan(), scheduler);

		timer.persist();
		settings.persist();
		// A schedule left from an earlier run is emptied at once when no round runs.
		this.#handOver.changed();

		this.#stops.push(settings.subscribe(() => this.#handOver?.changed()));
		await settings.refreshPermission();

		this.#firing = new FiringLoop(clock, timer, () => this.#firingState(), this.#effects(scheduler));
		this.#stops.push(
			timer.subscribe(() => this.#timerChanged()),
			this.#deps.visibleAgain(() => void this.#visibleAgain()),
			// A ruling that grants or drops a table's extra time changes the round's plan.
			this.#tables.watch(() => this.#handOver?.changed())
		);
		this.#timerChanged();
	}

	#plan(): HandOverPlan {
		const { timer, settings, clock } = this.#deps;
		return {
			deliver: timer.running && settings.armed,
			upcoming: upcomingAlerts(timer, settings.prefs, clock.now(), this.#tables.tables(timer.round))
		};
	}

	#firingState(): FiringState {
		const { settings, host } = this.#deps;
		const tables = this.#tables.tables(this.#deps.timer.round);
		return { host, prefs: settings.prefs, enabled: settings.enabled, armed: settings.armed, tables };
	}

	#effects(scheduler: AlertScheduler): FiringEffects {
		return {
			playTone: (count) => this.#deps.tone.play(count),
			vibrate: (type) => this.#deps.vibrate(type),
			show: (alert: Alert) => {
				scheduler.show(alert).catch((error: unknown) => console.error('[notif] scheduler task failed', error));
			}
		};
	}

	#timerChanged(): void {
		this.#handOver?.changed();
		this.#firing?.changed();
		this.#holdScreen(this.#deps.timer.running);
	}

	#holdScreen(hold: boolean): void {
		if (hold === this.#holdingScreen) return;
		this.#holdingScreen = hold;
		const { holds } = this.#deps;
		(hold ? holds.acquire('timer') : holds.release('timer')).catch(() => {});
	}

	async #visibleAgain(): Promise<void> {
		// Hosts end the wake lock of a hidden page: ask again while the round runs.
		if (this.#deps.timer.running) this.#deps.holds.acquire('timer').catch(() => {});
		this.#firing?.check();
		await this.#deps.settings.refreshPermission();
	}

	/** Stops every timer and listener (tests and teardown; the app keeps it for good). */
	dispose(): void {
		for (const stop of this.#stops.splice(0)) stop();
		this.#handOver?.dispose();
		this.#firing?.dispose();
		(this.#scheduler as { dispose?: () => void } | null)?.dispose?.();
	}
}
