/**
 * The snapshot the main window publishes for the floor page on the judges' phones: the round, the
 * four timers as instants, the extended tables and the round's break rota. It carries no player
 * name, memo or penalty: only the table numbers and minutes of the extension board and the staff
 * names of the rota. The phone counts down on its own from the instants, so the laptop publishes
 * only when something changes, never on a tick.
 *
 * Shape (version 1; every instant is epoch milliseconds of the main window's clock):
 * - `round`: the round on the counter, 1 or more.
 * - `timers`: the main timer first, then the sub-timers in their order. Each:
 *   `id` ("main", "sub-10", "sub-5", "sub-3"), `label`, `limitMs` (what it runs for under the
 *   round's limit), `disabled` (a sub-timer the limit leaves no time for), `running` (counting
 *   now), `endsAt` (when it reaches zero: while running; for the main timer of a round stopped
 *   after its time was called, the called end, from which its overtime goes on counting; else
 *   null), `remainingMs` (while standing still: the whole seconds left; null while running),
 *   `warnMs` (the main timer's advance notice, from which it shows its warning look; null for the
 *   sub-timers).
 * - `extensions`: the extension board's rows in the order they end, each `table`, `minutes`,
 *   `round` (granted in), `current` (that round is on the counter; an earlier round's row leaves
 *   the board once its end has passed) and `endsAt` (null while its round neither runs nor was
 *   called).
 * - `breaks`: the staff on break in the round on the counter, each `{ name }`, in rota order.
 */
import { isObject } from '$lib/guards';
import { isInstant } from '$lib/clock';
import type { BreakEntry } from 'ui/breaks/break-record';
import { readHall, type HallSource } from 'ui/display/hall-reading';
import { calledRunOf } from 'ui/timer/called-rounds';
import { MAIN_TIMER, SUB_TIMERS, durationFor, isDisabled, type TimerName } from 'ui/timer/timers';

export const SNAPSHOT_VERSION = 1;

export const MAIN_TIMER_ID = 'main';

export interface FloorTimer {
	id: string;
	label: string;
	limitMs: number;
	disabled: boolean;
	running: boolean;
	endsAt: number | null;
	remainingMs: number | null;
	warnMs: number | null;
}

export interface FloorExtension {
	table: string;
	minutes: number;
	round: number;
	current: boolean;
	endsAt: number | null;
}

export interface FloorBreak {
	name: string;
}

export interface FloorSnapshot {
	v: typeof SNAPSHOT_VERSION;
	publishedAt: number;
	round: number;
	timers: FloorTimer[];
	extensions: FloorExtension[];
	breaks: FloorBreak[];
}

/** What the main window holds that the floor page shows. */
export interface FloorSource {
	/** The timer as the hall display reads it: record, advance notice, called rounds, tables. */
	hall: HallSource;
	/** The whole break rota; only the round on the counter is published. */
	rota: readonly BreakEntry[];
}

/** The sub-timers' ids, by the minutes of the round left when each ends. */
const SUB_TIMER_IDS: Record<Exclude<TimerName, typeof MAIN_TIMER>, string> = {
	残り10分まで: 'sub-10',
	残り5分まで: 'sub-5',
	残り3分まで: 'sub-3'
};

function floorTimer(source: HallSource, name: TimerName, id: string, label: string): FloorTimer {
	const { record } = source;
	const limitMs = durationFor(name, record.baseSeconds) * 1000;
	const disabled = isDisabled(name, record.baseSeconds);
	const state = record.timers[name];
	const isMain = name === MAIN_TIMER;
	const warnMs = isMain ? source.secondsBefore * 1000 : null;
	if (!disabled && record.running && state.startedAt !== null) {
		return { id, label, limitMs, disabled, running: true, endsAt: state.startedAt + limitMs, remainingMs: null, warnMs };
	}
	const remainingMs = disabled ? limitMs : (state.pausedRemaining ?? limitMs / 1000) * 1000;
	// A round stopped after its time was called goes on counting its overtime from the call.
	const calledEnd = isMain && remainingMs === 0 ? (calledRunOf(source.called, record.roundStartedAt)?.endedAt ?? null) : null;
	return { id, label, limitMs, disabled, running: false, endsAt: calledEnd, remainingMs, warnMs };
}

export function buildSnapshot({ hall, rota }: FloorSource, now: number): FloorSnapshot {
	const { round } = hall.record;
	return {
		v: SNAPSHOT_VERSION,
		publishedAt: now,
		round,
		timers: [
			floorTimer(hall, MAIN_TIMER, MAIN_TIMER_ID, MAIN_TIMER),
			...SUB_TIMERS.map(({ name, label }) => floorTimer(hall, name, SUB_TIMER_IDS[name], label))
		],
		extensions: readHall(hall, now).extensions.map(({ table, minutes, round: granted, current, endsAt }) => ({
			table,
			minutes,
			round: granted,
			current,
			endsAt
		})),
		breaks: rota.filter((entry) => entry.round === round).map(({ name }) => ({ name }))
	};
}

/** Whether two snapshots show the same, whenever each was published. */
export function sameContent(a: FloorSnapshot, b: FloorSnapshot): boolean {
	return JSON.stringify({ ...a, publishedAt: 0 }) === JSON.stringify({ ...b, publishedAt: 0 });
}

// Reading a snapshot back on the phone: whatever arrives is checked field by field, and anything
// malformed makes the whole snapshot unreadable rather than half shown.

const isCount = (value: unknown): value is number => typeof value === 'number' && Number.isFinite(value) && value >= 0;
const instantOrNull = (value: unknown): value is number | null => value === null || isInstant(value);
const countOrNull = (value: unknown): value is number | null => value === null || isCount(value);

function readTimer(value: unknown): FloorTimer | null {
	if (!isObject(value)) return null;
	const { id, label, limitMs, disabled, running, endsAt, remainingMs, warnMs } = value;
	if (typeof id !== 'string' || typeof label !== 'string' || !isCount(limitMs)) return null;
	if (typeof disabled !== 'boolean' || typeof running !== 'boolean') return null;
	if (!instantOrNull(endsAt) || !countOrNull(remainingMs) || !countOrNull(warnMs)) return null;
	if (running && endsAt === null) return null;
	return { id, label, limitMs, disabled, running, endsAt, remainingMs, warnMs };
}

function readExtension(value: unknown): FloorExtension | null {
	if (!isObject(value)) return null;
	const { table, minutes, round, current, endsAt } = value;
	if (typeof table !== 'string' || !isCount(minutes) || !Number.isInteger(round) || typeof current !== 'boolean') return null;
	if (!instantOrNull(endsAt)) return null;
	return { table, minutes, round: round as number, current, endsAt };
}

function readBreak(value: unknown): FloorBreak | null {
	return isObject(value) && typeof value.name === 'string' ? { name: value.name } : null;
}

function readAll<T>(list: unknown, read: (value: unknown) => T | null): T[] | null {
	if (!Array.isArray(list)) return null;
	const items: T[] = [];
	for (const value of list) {
		const item = read(value);
		if (item === null) return null;
		items.push(item);
	}
	return items;
}

/** The snapshot in what the server passed on; null when it is none or anything in it is malformed. */
export function readSnapshot(value: unknown): FloorSnapshot | null {
	if (!isObject(value) || value.v !== SNAPSHOT_VERSION) return null;
	const { publishedAt, round } = value;
	if (!isInstant(publishedAt) || !Number.isInteger(round) || (round as number) < 1) return null;
	const timers = readAll(value.timers, readTimer);
	const extensions = readAll(value.extensions, readExtension);
	const breaks = readAll(value.breaks, readBreak);
	if (!timers || !extensions || !breaks || timers[0]?.id !== MAIN_TIMER_ID) return null;
	return { v: SNAPSHOT_VERSION, publishedAt, round: round as number, timers, extensions, breaks };
}
