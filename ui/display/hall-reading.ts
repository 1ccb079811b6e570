/**
 * What the hall display shows at one instant, read from the timer's saved record and the advance
 * notice of the notification preferences. The display never holds a timer of its own: every
 * figure derives from the stored instants and the clock, so it always agrees with the main window.
 */
import { readStored, type KeyValueStore } from '$lib/storage';
import { extensionBoard, extendedTables, type BoardRow, type ExtendedTable } from 'ui/rulings/extension-board';
import { RULING_LOG_KEY } from 'ui/rulings/ruling-record';
import { mainTimerDue } from 'ui/timer/alerts';
import { displayReading, type DisplayReading } from 'ui/timer/display';
import { NOTIFICATION_PREFS_KEY, repairPrefs } from 'ui/timer/notification-prefs';
import { TIMER_STATE_KEY, repairTimerRecord, type TimerRecord } from 'ui/timer/timer-record';
import { MAIN_TIMER, durationFor, isDisabled, msToNextShownChange, type TimerName } from 'ui/timer/timers';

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
	/** The round's extended tables, with their end while the main timer runs. */
	extensions: BoardRow[];
}

/** The stored texts the display follows; a change of either means reading again. */
export interface HallSource {
	record: TimerRecord;
	secondsBefore: number;
	tables: ExtendedTable[];
}

export const HALL_SUB_TIMERS: readonly { name: TimerName; label: string }[] = [
	{ name: '残り10分まで', label: '残り10分' },
	{ name: '残り5分まで', label: '残り5分' },
	{ name: '残り3分まで', label: '残り3分' }
];

/** The keys whose change another window may announce through the store's events. */
export const FOLLOWED_KEYS: readonly string[] = [TIMER_STATE_KEY, NOTIFICATION_PREFS_KEY, RULING_LOG_KEY];

/** The raw stored texts, compared to tell whether anything changed since the last reading. */
export function storedTexts(store: KeyValueStore | null): string {
	return JSON.stringify(FOLLOWED_KEYS.map((key) => readStored(key, store)));
}

function parsed(text: string | null): unknown {
	if (text === null) return undefined;
	try {
		return JSON.parse(text) as unknown;
	} catch {
		return undefined;
	}
}

/** Loads what the display follows; anything unreadable gives the defaults, as in the main window. */
export function loadHallSource(store: KeyValueStore | null, now: number): HallSource {
	const record = repairTimerRecord(parsed(readStored(TIMER_STATE_KEY, store)), now);
	return {
		record,
		secondsBefore: repairPrefs(parsed(readStored(NOTIFICATION_PREFS_KEY, store))).secondsBefore,
		tables: extendedTables(parsed(readStored(RULING_LOG_KEY, store)) ?? [], record.round)
	};
}

export function readHall({ record, secondsBefore, tables }: HallSource, now: number): HallReading {
	const { baseSeconds, running } = record;
	const main = displayReading(
		{
			duration: durationFor(MAIN_TIMER, baseSeconds),
			state: record.timers[MAIN_TIMER],
			running,
			disabled: false,
			countsOvertime: true,
			warnAt: secondsBefore
		},
		now
	);
	const subs = HALL_SUB_TIMERS.map(({ name, label }) => {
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
		extensions: extensionBoard(tables, running ? mainTimerDue(record) : null)
	};
}

/** Milliseconds until a running timer's shown second next changes, or null while nothing runs. */
export function msToNextChange(record: TimerRecord, now: number): number | null {
	return record.running ? msToNextShownChange(record.timers, now) : null;
}
