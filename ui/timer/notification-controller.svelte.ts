/**
 * The one notification controller of the run: the preferences and permission (`settings`) and
 * the round's alerts. After `init()` it hands the upcoming alerts to the host's alert scheduler
 * 100 ms after every change they depend on, checks once a second for alerts that fell due, keeps
 * the screen awake while the round runs, and catches up when the page becomes visible again.
 */
import type { Cancel, Clock } from '$lib/clock';
import { upcomingAlerts, type Alert } from './alerts';
import { noExtendedTables, type ExtendedTableSource } from './extended-tables';
import { TableEndsReading, type TableEnd } from './extension-ends';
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

/**
 * How long the start waits for the permission's answer before it plans anyway: alerts missed
 * while the program was closed are shown when the answer comes in time, only marked otherwise.
 */
export const PERMISSION_WAIT_MS = 2000;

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
	/** The tables granted extra time, per round; none when omitted. */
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
	readonly #ends = new TableEndsReading();

	constructor(deps: ControllerDeps) {
		this.#deps = deps;
		this.settings = deps.settings;
		this.#tables = deps.extendedTables ?? noExtendedTables;
	}

	/**
	 * Starts the controller once; later calls return the same start. The first firing check waits
	 * for the permission, at most `PERMISSION_WAIT_MS`, so alerts missed while the program was
	 * closed are shown, not only marked, and a host that never answers still gets its alerts.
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
		await this.#permissionOrTimeout();

		this.#firing = new FiringLoop(clock, timer, () => this.#firingState(), this.#effects(scheduler));
		this.#stops.push(
			timer.subscribe(() => this.#timerChanged()),
			this.#deps.visibleAgain(() => void this.#visibleAgain()),
			// A ruling that grants or drops a table's extra time changes the plan.
			this.#tables.watch(() => {
				this.#handOver?.changed();
				this.#firing?.changed();
			})
		);
		this.#timerChanged();
	}

	async #permissionOrTimeout(): Promise<void> {
		let stopWaiting: (() => void) | undefined;
		const waited = new Promise<void>((resolve) => (stopWaiting = this.#deps.clock.after(PERMISSION_WAIT_MS, resolve)));
		try {
			await Promise.race([this.#deps.settings.refreshPermission(), waited]);
		} finally {
			stopWaiting?.();
		}
	}

	/** Every extended table with its end, the running round's and those of called rounds. */
	tableEnds(): readonly TableEnd[] {
		const { timer } = this.#deps;
		return this.#ends.read(timer, timer.calledRounds, (round) => this.#tables.tables(round));
	}

	#plan(): HandOverPlan {
		const { timer, settings, clock } = this.#deps;
		const upcoming = upcomingAlerts(timer, settings.prefs, clock.now(), this.tableEnds());
		// A stopped round still hands over the alerts of tables playing on.
		return { deliver: settings.armed && (timer.running || upcoming.length > 0), upcoming };
	}

	#firingState(): FiringState {
		const { settings, host } = this.#deps;
		return { host, prefs: settings.prefs, enabled: settings.enabled, armed: settings.armed, tables: this.tableEnds() };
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
