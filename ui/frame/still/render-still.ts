/**
 * The frame still's HTML, drawn when the pages are built. The timer page reads the round from the
 * page store, which a build has not: for the drawing, the store holds the drawn round, with a table
 * of the round before it extended, and the clock stands at the drawn round's start, so that every
 * part a stored round may need is there for the early script to keep, copy or take away, and every
 * build draws the same.
 */
import { render } from 'svelte/server';
import { CALLED_ROUNDS_KEY, serialiseCalledRounds } from 'ui/timer/called-rounds';
import { RULING_LOG_KEY } from 'ui/timer/extension-board';
import { TIMER_STATE_KEY, defaultTimerRecord, serialiseTimerRecord } from 'ui/timer/timer-record';
import { DRAWN_EXTENSION, DRAWN_ROUND, DRAWN_ROUND_STARTED_AT, PART } from './frame-still';
import FrameStill from './FrameStill.svelte';

/** Parts the early script keeps, copies or takes away: a drawing without them drew another round. */
const DRAWN_PARTS = [
	'data-round-share',
	'aria-label="前のラウンド"',
	'data-timer-indicator="badge"',
	'data-ruling-count',
	PART.floorShare,
	'data-extension-earlier',
	'<time '
];

/** The store's entries for the drawn extension: its round's time called, and the ruling that granted it. */
function drawnExtension(): [string, string][] {
	const { round, table, minutes, calledAt } = DRAWN_EXTENSION;
	const called = { round, token: calledAt - 50 * 60_000, endedAt: calledAt, alerted: {} };
	const ruling = { type: 'ruling', tableNumber: table, draft: { roundType: 'round', round, hasExtension: true, extension: minutes } };
	return [
		[CALLED_ROUNDS_KEY, serialiseCalledRounds([called])],
		[RULING_LOG_KEY, JSON.stringify([ruling])]
	];
}

export function frameStillHtml(): string {
	const record = { ...defaultTimerRecord(), round: DRAWN_ROUND, roundStartedAt: DRAWN_ROUND_STARTED_AT };
	const values = new Map([[TIMER_STATE_KEY, serialiseTimerRecord(record)], ...drawnExtension()]);
	const drawnStore: Storage = {
		length: values.size,
		key: () => null,
		getItem: (key) => values.get(key) ?? null,
		setItem: () => {},
		removeItem: () => {},
		clear: () => {}
	};
	const global = globalThis as { localStorage?: Storage };
	const before = Object.getOwnPropertyDescriptor(global, 'localStorage');
	const clock = Date.now;
	Object.defineProperty(global, 'localStorage', { value: drawnStore, configurable: true });
	Date.now = () => DRAWN_ROUND_STARTED_AT;
	try {
		const html = render(FrameStill).body;
		const missing = DRAWN_PARTS.filter((part) => !html.includes(part));
		if (missing.length > 0) throw new Error(`the frame still was drawn without ${missing.join(', ')}`);
		// The page's policy admits no style attributes, and a copy of the still would trip it; the
		// early script sets the few widths they carried through the style object instead.
		return html.replace(/\sstyle="[^"]*"/g, '');
	} finally {
		Date.now = clock;
		if (before) Object.defineProperty(global, 'localStorage', before);
		else delete global.localStorage;
	}
}
