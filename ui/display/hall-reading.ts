/**
 * What the hall display shows at one instant, read from the timer's saved record and the advance
 * notice of the notification preferences. The display never holds a timer of its own: every
 * figure derives from the stored instants and the clock, so it always agrees with the main window.
 */
import { readStored, readStoredJson, type KeyValueStore } from '$lib/storage';
import { RULING_LOG_KEY, extendedTables } from 'ui/timer/extension-board';
import { CALLED_ROUNDS_KEY, calledRunOf, repairCalledRounds, type CalledRound } from 'ui/timer/called-rounds';
import { displayReading, type DisplayReading } from 'ui/timer/dial-reading';
import { tablesPerRound } from 'ui/timer/extended-tables';
import { boardRows, tableEnds, type TableEnd, type TablesOfRound } from 'ui/timer/extension-ends';
import { NOTIFICATION_PREFS_KEY, repairPrefs } from 'ui/timer/notification-prefs';
import { TIMER_STATE_KEY, repairTimerRecord, type TimerRecord } from 'ui/timer/timer-record';
import { MAIN_TIMER, SUB_TIMERS, durationFor, isDisabled, msToNextCountedChange } from 'ui/timer/timers';

/** The whole window's look: the main timer's warning and finished states colour all of it. */
export type HallLook = 'normal' | 'warning' | 'finished';

export interface HallSubTimer {
	label: string;
	disabled: boolean;
	reading: DisplayReading;
}

export interface HallReading {
	round: number;
	running: boolean;
	main: DisplayReading;
	/** The main timer has passed its end and counts on. */
	overtime: boolean;
	subs: HallSubTimer[];
	look: HallLook;
	/** The round's extended tables, and an earlier round's until they end, each with its end when known. */
	extensions: TableEnd[];
}

/** The stored texts the display follows; a change of either means reading again. */
export interface HallSource {
	record: TimerRecord;
	secondsBefore: number;
	called: CalledRound[];
	/** The tables granted extra time in each round, from the stored log. */
	tablesOf: TablesOfRound;
}

/** The keys whose change another window may announce through the store's events. */
export const FOLLOWED_KEYS: readonly string[] = [TIMER_STATE_KEY, NOTIFICATION_PREFS_KEY, RULING_LOG_KEY, CALLED_ROUNDS_KEY];

/** The raw stored texts, compared to tell whether anything changed since the last reading. */
export function storedTexts(store: KeyValueStore | null): string {
	return JSON.stringify(FOLLOWED_KEYS.map((key) => readStored(key, store)));
}

/** Loads what the display follows; anything unreadable gives the defaults, as in the main window. */
export function loadHallSource(store: KeyValueStore | null, now: number): HallSource {
	const tablesOf = tablesPerRound(readStoredJson(RULING_LOG_KEY, store) ?? [], extendedTables);
	return {
		record: repairTimerRecord(readStoredJson(TIMER_STATE_KEY, store), now),
		secondsBefore: repairPrefs(readStoredJson(NOTIFICATION_PREFS_KEY, store)).secondsBefore,
		called: repairCalledRounds(readStoredJson(CALLED_ROUNDS_KEY, store), now),
		tablesOf
	};
}

/** When the record's own run reached its end; null before that. */
const calledEnd = ({ record, called }: HallSource): number | null => calledRunOf(called, record.roundStartedAt)?.endedAt ?? null;

export function readHall(source: HallSource, now: number): HallReading {
	const { record, secondsBefore, called, tablesOf } = source;
	const { baseSeconds, running } = record;
	const main = displayReading(
		{
			duration: durationFor(MAIN_TIMER, baseSeconds),
			state: record.timers[MAIN_TIMER],
			running,
			disabled: false,
			countsOvertime: true,
			warnAt: secondsBefore,
			endedAt: calledEnd(source)
		},
		now
	);
	const subs = SUB_TIMERS.map(({ name, label }) => {
		const disabled = isDisabled(name, baseSeconds);
		const reading = displayReading(
			{
				duration: durationFor(name, baseSeconds),
				state: record.timers[name],
				running,
				disabled,
				countsOvertime: false,
				label
			},
			now
		);
		return { label, disabled, reading };
	});
	return {
		round: record.round,
		running,
		main,
		overtime: main.finished,
		subs,
		look: main.finished ? 'finished' : main.warning ? 'warning' : 'normal',
		extensions: boardRows(tableEnds(record, called, tablesOf), now)
	};
}

/**
 * Milliseconds until a shown second next changes: a running timer's, or the overtime of a round
 * stopped after its called end; null while nothing counts.
 */
export function msToNextChange(source: HallSource, now: number): number | null {
	return msToNextCountedChange(source.record.running, source.record.timers, calledEnd(source), now);
}
