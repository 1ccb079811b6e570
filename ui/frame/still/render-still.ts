/**
 * The frame still's HTML, drawn when the pages are built. The timer page reads the round from the
 * page store, which a build has not: for the drawing, the store holds the drawn round, so that
 * every part a stored round may need is there for the early script to keep or take away.
 */
import { render } from 'svelte/server';
import { TIMER_STATE_KEY, defaultTimerRecord, serialiseTimerRecord } from 'ui/timer/timer-record';
import { DRAWN_ROUND, DRAWN_ROUND_STARTED_AT, PART } from './frame-still';
import FrameStill from './FrameStill.svelte';

/** Parts the early script keeps or takes away: a drawing without them drew another round. */
const DRAWN_PARTS = ['data-round-share', 'aria-label="前のラウンド"', 'data-timer-indicator="badge"', 'data-ruling-count', PART.floorShare];

export function frameStillHtml(): string {
	const record = { ...defaultTimerRecord(), round: DRAWN_ROUND, roundStartedAt: DRAWN_ROUND_STARTED_AT };
	const values = new Map([[TIMER_STATE_KEY, serialiseTimerRecord(record)]]);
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
	Object.defineProperty(global, 'localStorage', { value: drawnStore, configurable: true });
	try {
		const html = render(FrameStill).body;
		const missing = DRAWN_PARTS.filter((part) => !html.includes(part));
		if (missing.length > 0) throw new Error(`the frame still was drawn without ${missing.join(', ')}`);
		// The page's policy admits no style attributes, and a copy of the still would trip it; the
		// early script sets the few widths they carried through the style object instead.
		return html.replace(/\sstyle="[^"]*"/g, '');
	} finally {
		if (before) Object.defineProperty(global, 'localStorage', before);
		else delete global.localStorage;
	}
}
