/**
 * Looks once a second for alerts that have fallen due, marks each in the timer store so it never
 * fires twice, and plays the tone, vibrates or shows the notification. Alerts that fell due while
 * the program was closed fire at the first check: marked and shown, but silent. The round's own
 * alerts come while it runs; an extended table's whenever its end comes, running round or not.
 */
import type { Cancel, Clock } from '$lib/clock';
import { MAIN_TIMER, type AlertKey } from './timers';
import type { AlertKind } from './timer-store.svelte';
import { alreadyFired, planAlerts, type Alert, type AlertPrefs, type MarkedTimers } from './alerts';
import type { TableEnd } from './extension-ends';

export const FIRING_CHECK_MS = 1000;
/** Only alerts fired at most this long after their due instant sound or vibrate. */
export const FRESH_WINDOW_MS = 3000;

export type HostKind = 'desktop' | 'browser' | 'mobile';

export interface FiringTimers extends MarkedTimers {
	readonly running: boolean;
	markNotified(name: AlertKey, kind: AlertKind): void;
	markTableAlerted(round: number, table: string, at: number): void;
	/** Keeps the running round's end once it has passed, so its tables' ends stay where they are. */
	recordTimeCalled(now: number): void;
}

export interface FiringState {
	host: HostKind;
	prefs: AlertPrefs & { readonly haptics: boolean };
	/** The controller's flags: notifications on and, for `armed`, permitted. */
	enabled: boolean;
	armed: boolean;
	/** The extended tables and their ends; none when omitted. */
	tables?: readonly TableEnd[];
}

export interface FiringEffects {
	playTone(count: number): void;
	vibrate(type: 'success' | 'warning'): void;
	show(alert: Alert): void;
}

export function toneCount(a: Pick<Alert, 'key' | 'kind'>): number {
	if (a.kind === 'warning') return 1;
	return a.key === MAIN_TIMER ? 6 : 3;
}

function fire(a: Alert, fresh: boolean, timer: FiringTimers, state: FiringState, effects: FiringEffects): void {
	if (a.table) timer.markTableAlerted(a.table.round, a.table.table, a.at);
	else timer.markNotified(a.key, a.kind);
	const mobile = state.host === 'mobile';
	// The mobile system's notification carries its own sound; the tone stands in only when
	// notifications are off there.
	if (fresh && a.sound && (!mobile || !state.enabled)) effects.playTone(toneCount(a));
	if (fresh && mobile && state.prefs.haptics) effects.vibrate(a.kind === 'expire' ? 'success' : 'warning');
	// A late alert arrives silently: a catch-up burst after a restart must not sound.
	if (!mobile && state.armed) effects.show(fresh ? a : { ...a, sound: false });
}

/**
 * One check at `now`: fires every due, unmarked alert, in plan order. Returns the instant of the
 * earliest alert still to come (Infinity when none is left).
 */
export function runFiringCheck(timer: FiringTimers, state: FiringState, effects: FiringEffects, now: number): number {
	let nextDue = Infinity;
	for (const a of planAlerts(timer, state.prefs, state.tables)) {
		if (alreadyFired(timer, a)) continue;
		if (a.at > now) nextDue = Math.min(nextDue, a.at);
		else fire(a, now - a.at <= FRESH_WINDOW_MS, timer, state, effects);
	}
	return nextDue;
}

/**
 * What the last full check saw: until `nextDue`, and while the plan's inputs are these same
 * objects and the store has not changed, a check would find nothing to fire.
 */
interface QuietSpell {
	readonly nextDue: number;
	readonly prefs: FiringState['prefs'];
	readonly tables: FiringState['tables'];
}

/**
 * Runs the check at once after every change and every second while the round runs or an extended
 * table's alert is still to come. Call `changed` after every change of the timer store or the
 * tables, and `check` when the page becomes visible again.
 *
 * Between alerts a tick only compares the clock with the next alert's instant: planning the round
 * every second, hidden or shown, kept the page's allocator and JIT busy for a whole round. Prefs
 * and tables are compared by identity, since the settings and the table reading hand out new
 * objects when they change.
 */
export class FiringLoop {
	readonly #clock: Clock;
	readonly #timer: FiringTimers;
	readonly #state: () => FiringState;
	readonly #effects: FiringEffects;
	#stopTicking: Cancel | null = null;
	#checking = false;
	#quiet: QuietSpell | null = null;

	constructor(clock: Clock, timer: FiringTimers, state: () => FiringState, effects: FiringEffects) {
		this.#clock = clock;
		this.#timer = timer;
		this.#state = state;
		this.#effects = effects;
	}

	changed(): void {
		if (this.#checking) return;
		this.#quiet = null;
		this.check();
	}

	check(): void {
		// Marking an alert changes the store, which calls `changed` again from inside the check.
		if (this.#checking) return;
		this.#checking = true;
		let nextDue = Infinity;
		try {
			const now = this.#clock.now();
			this.#timer.recordTimeCalled(now);
			const state = this.#state();
			const quiet = this.#quiet;
			if (quiet && now < quiet.nextDue && quiet.prefs === state.prefs && quiet.tables === state.tables) return;
			this.#quiet = null;
			nextDue = runFiringCheck(this.#timer, state, this.#effects, now);
			// Marking an alert changes the store and clears the spell; the plan read above still holds.
			this.#quiet = { nextDue, prefs: state.prefs, tables: state.tables };
		} catch (error) {
			console.error('[notif] firing check failed', error);
		} finally {
			this.#checking = false;
			this.#tickWhile(this.#timer.running || (this.#quiet?.nextDue ?? nextDue) < Infinity);
		}
	}

	#tickWhile(needed: boolean): void {
		if (needed && !this.#stopTicking) {
			this.#stopTicking = this.#clock.every(FIRING_CHECK_MS, () => this.check());
		} else if (!needed && this.#stopTicking) {
			this.#stopTicking();
			this.#stopTicking = null;
		}
	}

	dispose(): void {
		this.#stopTicking?.();
		this.#stopTicking = null;
	}
}
