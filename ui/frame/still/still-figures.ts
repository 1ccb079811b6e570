/**
 * What the frame still shows, read from the store exactly as the live UI reads it at its start:
 * the timer record and the called rounds, the extended tables, the notification preferences, the
 * ruling count; and whether the host is the desktop program, the one that offers the floor share.
 * Every rule and every text comes from the modules the live UI uses.
 */
import { systemClock } from '$lib/clock';
import { isDesktopShell } from '$lib/platform/host';
import type { KeyValueStore } from '$lib/storage';
import { readStoredJson } from '$lib/storage';
import { CALLED_ROUNDS_KEY, calledRunOf, repairCalledRounds } from 'ui/timer/called-rounds';
import { dialLook, displayReading, ringFraction, type DialLook, type DisplayReading } from 'ui/timer/dial-reading';
import { ExtendedTableFeed } from 'ui/timer/extended-tables';
import { extendedTables, readRulingLogText } from 'ui/timer/extension-board';
import { boardRows, tableEnds, type TableEnd } from 'ui/timer/extension-ends';
import { bannerDismissed, bannerShown, type BannerStore } from 'ui/timer/notification-banner';
import { NOTIFICATION_PREFS_KEY, repairPrefs } from 'ui/timer/notification-prefs';
import { TIMER_STATE_KEY, repairTimerRecord } from 'ui/timer/timer-record';
import { MAIN_TIMER, SUB_TIMERS, durationFor, isDisabled, remainingSeconds } from 'ui/timer/timers';
import { readRulingLogCount } from '../ruling-count';
import { railClock, timerBadge, timerIndicatorShown, type IndicatorText } from '../timer-indicator';
import { MAIN_TIMER_DIAL } from './dial-prototypes';

export interface StillDial {
	/** "main", or a sub-timer's label. */
	dial: string;
	look: DialLook;
	reading: DisplayReading;
	/** The part of the ring left; the main dial only. */
	ringFraction: number;
}

export interface StillFigures {
	round: number;
	/** The round has a first start, so its start can be shared. */
	started: boolean;
	dials: StillDial[];
	/** The navigation's badge and rail clock; null while the indicator is off. */
	indicator: { badge: IndicatorText; clock: IndicatorText } | null;
	rulingCount: number;
	muted: boolean;
	notificationsOn: boolean;
	/** The prompt to switch notifications on, as the live page first draws it (before the host's answer). */
	banner: boolean;
	/** The timer page has the floor-share button: the frame gives it only in the desktop program, which has the floor server. */
	floorShare: boolean;
	/** The extension board's lines, in their order; none hides the board. */
	board: readonly TableEnd[];
}

/** `session` is the run's session store, where a closed notification prompt is noted (the page's own by default). */
export function stillFigures(store: KeyValueStore | null, now: number, session?: BannerStore | null): StillFigures {
	const record = repairTimerRecord(readStoredJson(TIMER_STATE_KEY, store), now);
	const called = repairCalledRounds(readStoredJson(CALLED_ROUNDS_KEY, store), now);
	const prefs = repairPrefs(readStoredJson(NOTIFICATION_PREFS_KEY, store));
	const tables = new ExtendedTableFeed(systemClock, () => readRulingLogText(store), extendedTables);
	const { running, baseSeconds, timers } = record;

	const mainDuration = durationFor(MAIN_TIMER, baseSeconds);
	const main = displayReading(
		{
			duration: mainDuration,
			state: timers[MAIN_TIMER],
			running,
			disabled: false,
			countsOvertime: true,
			warnAt: prefs.secondsBefore,
			endedAt: calledRunOf(called, record.roundStartedAt)?.endedAt ?? null
		},
		now
	);
	const dials: StillDial[] = [
		{ dial: MAIN_TIMER_DIAL, look: dialLook(main, false), reading: main, ringFraction: ringFraction(main.value, mainDuration) }
	];
	for (const sub of SUB_TIMERS) {
		const disabled = isDisabled(sub.name, baseSeconds);
		const reading = displayReading(
			{ duration: durationFor(sub.name, baseSeconds), state: timers[sub.name], running, disabled, countsOvertime: false, label: sub.label },
			now
		);
		dials.push({ dial: sub.label, look: dialLook(reading, disabled), reading, ringFraction: 0 });
	}

	const indicatorReading = {
		running,
		baseSeconds,
		round: record.round,
		remaining: remainingSeconds(timers[MAIN_TIMER], mainDuration, now)
	};
	return {
		round: record.round,
		started: record.roundStartedAt !== null,
		dials,
		indicator: timerIndicatorShown(indicatorReading)
			? { badge: timerBadge(indicatorReading), clock: railClock(indicatorReading) }
			: null,
		rulingCount: readRulingLogCount(store),
		muted: prefs.muted,
		notificationsOn: prefs.enabled,
		banner: bannerShown('default', prefs.enabled, bannerDismissed(session)),
		floorShare: isDesktopShell(),
		board: boardRows(tableEnds(record, called, (round) => tables.tables(round)), now)
	};
}
