/**
 * The round's alerts: one when each running timer ends and, for the main timer, an advance
 * warning; after the main timer's end, one for each table that was granted extra time. Planned
 * from the stored start instants, so a plan made at any moment agrees with any other made for
 * the same round.
 */
import {
	MAIN_TIMER,
	TIMER_NAMES,
	durationFor,
	isDisabled,
	isTimerName,
	timerPosition,
	type AlertKey,
	type TimerName,
	type TimerState
} from './timers';
import type { AlertKind } from './timer-store.svelte';
import type { TableEnd } from './extension-ends';

export const ALERT_TITLE = 'Quillet';

/** A table that plays on after the main timer's end of the round its minutes were granted in. */
export interface ExtendedTable {
	/** The table number as written in the rulings, trimmed. */
	table: string;
	/** Extra minutes, all the table's rulings of the round added up; above 0. */
	minutes: number;
}

/**
 * Extended tables take the ids from 1040 up in the order they end, the rest of the timer's range
 * on the system's schedule; a round with more tables than that alerts the first ones only.
 */
export const FIRST_TABLE_ALERT_ID = 1040;
export const MAX_TABLE_ALERTS = 60;

export const tableAlertKey = (table: string): AlertKey => `卓${table}`;

export interface Alert {
	/** 1000 + timer position × 10 + 1 for a warning, 2 for an end; 1040 and up for extended tables. */
	id: number;
	/** The timer name, or "卓" and the table number for an extended table. */
	key: AlertKey;
	kind: AlertKind;
	/** Due instant, whole milliseconds since the epoch. */
	at: number;
	title: string;
	body: string;
	sound: boolean;
	/** An extended table's alert: the table and the round its minutes were granted in. */
	table?: { round: number; table: string };
}

export interface PlannedTimers {
	readonly baseSeconds: number;
	readonly timers: Readonly<Record<TimerName, TimerState>>;
}

export interface MarkedTimers extends PlannedTimers {
	hasNotified(name: AlertKey, kind: AlertKind): boolean;
	/** The alert of `table` of `round` ending at `at` (or later) has gone out. */
	tableAlerted(round: number, table: string, at: number): boolean;
}

/** Whether an alert of the plan has gone out already. */
export const alreadyFired = (timer: MarkedTimers, a: Alert): boolean =>
	a.table ? timer.tableAlerted(a.table.round, a.table.table, a.at) : timer.hasNotified(a.key, a.kind);

export interface AlertPrefs {
	readonly muted: boolean;
	/** Advance notice of the main timer's end; 0 for none. */
	readonly secondsBefore: number;
}

function alert(key: TimerName, kind: AlertKind, at: number, sound: boolean): Alert {
	return {
		id: 1000 + timerPosition(key) * 10 + (kind === 'warning' ? 1 : 2),
		key,
		kind,
		at: Math.round(at),
		title: ALERT_TITLE,
		body: `${key} ${kind === 'warning' ? 'まもなく終了です' : '終了しました'}`,
		sound
	};
}

/** The instant the running main timer ends; null while it is not running or has no limit. */
export function mainTimerDue(timer: PlannedTimers): number | null {
	const { startedAt } = timer.timers[MAIN_TIMER];
	return startedAt === null || timer.baseSeconds <= 0 ? null : startedAt + timer.baseSeconds * 1000;
}

function tableAlerts(tables: readonly TableEnd[], sound: boolean): Alert[] {
	return tables
		.filter((t): t is TableEnd & { endsAt: number } => t.endsAt !== null)
		.sort((a, b) => a.endsAt - b.endsAt)
		.slice(0, MAX_TABLE_ALERTS)
		.map(({ table, round, endsAt }, index) => ({
			id: FIRST_TABLE_ALERT_ID + index,
			key: tableAlertKey(table),
			kind: 'expire' as const,
			at: endsAt,
			title: ALERT_TITLE,
			body: `卓${table}の延長時間が終了しました`,
			sound,
			table: { round, table }
		}));
}

/**
 * Every alert of the running timers, already due or not, in timer order, then the extended
 * tables that have an end (the caller reads them, running round or not) in the order they end.
 */
export function planAlerts(timer: PlannedTimers, prefs: AlertPrefs, tables: readonly TableEnd[] = []): Alert[] {
	const sound = !prefs.muted;
	const before = prefs.secondsBefore;
	const plan: Alert[] = [];
	for (const name of TIMER_NAMES) {
		const { startedAt } = timer.timers[name];
		const duration = durationFor(name, timer.baseSeconds);
		if (isDisabled(name, timer.baseSeconds) || startedAt === null || duration <= 0) continue;
		const due = startedAt + duration * 1000;
		if (name === MAIN_TIMER && before > 0 && duration > before) {
			plan.push(alert(name, 'warning', due - before * 1000, sound));
		}
		plan.push(alert(name, 'expire', due, sound));
	}
	plan.push(...tableAlerts(tables, sound));
	return plan;
}

/** The alerts still to come: due after `now` and not yet marked as fired. */
export function upcomingAlerts(
	timer: MarkedTimers,
	prefs: AlertPrefs,
	now: number,
	tables: readonly TableEnd[] = []
): Alert[] {
	return planAlerts(timer, prefs, tables).filter((a) => a.at > now && !alreadyFired(timer, a));
}

/**
 * One delivery of one alert; a pause and resume moves the alert to a new key, and so do more
 * minutes for a table. A table's id follows its place among the tables, which a new ruling can
 * change, so its key names the table too.
 */
export const deliveryKey = (a: Pick<Alert, 'id' | 'at'> & { key?: AlertKey }): string =>
	a.key === undefined || isTimerName(a.key) ? `${a.id}:${a.at}` : `${a.id}:${a.at}:${a.key}`;
