/**
 * The frame still: the frame and the timer page as plain HTML in the app's page, shown by the
 * page's early script with the stored round's figures filled in, so that a returning user's start
 * paints the timer before the UI's script has loaded. The live frame takes its place once it has
 * been painted with the same figures.
 */
import type { FrameLayoutName } from '../breakpoints';
import { removeStill } from '../onboarding/still';
import type { NavigationReadings } from '../timer-indicator';

export const FRAME_STILL_ID = 'frame-still';

/** Where the page template takes the frame still and its early script. */
export const FRAME_STILL_MARKER = '<!--quillet:frame-still-->';

/** The name of the promise-returning function the page's start waits on (shared with the onboarding still). */
export const PAINTED_GLOBAL = '__quilletStillPainted';

/** A width inside each layout's range, for drawing that layout ahead of time. */
export const LAYOUT_WIDTHS: Readonly<Record<FrameLayoutName, number>> = { narrow: 400, overlay: 900, docked: 1280 };

/** The attributes the early script finds the still's parts by. */
export const PART = {
	layout: 'data-still-layout',
	page: 'data-still-page',
	timerPage: 'data-still-timer-page',
	dial: 'data-still-dial',
	icon: 'data-still-icon',
	floorShare: 'data-still-floor-share'
} as const;

/**
 * The round the still's timer page is drawn with ahead of time: one that shows every part a
 * stored round may need (the previous-round button, the share row, the navigation's badges). The
 * early script takes away what the stored round does not show.
 */
export const DRAWN_ROUND = 2;
export const DRAWN_ROUND_STARTED_AT = Date.UTC(2026, 0, 1, 9);
/**
 * A table extended in the round before the drawn one, still playing on at the drawn instant (the
 * drawn round's start): the extension board is drawn with its line, which has every part a line
 * may show (the earlier round's mark, the end), for the early script to copy for each stored table.
 */
export const DRAWN_EXTENSION = { round: DRAWN_ROUND - 1, table: '99', minutes: 10, calledAt: DRAWN_ROUND_STARTED_AT - 5 * 60_000 } as const;
export const DRAWN_READINGS: NavigationReadings = {
	running: true,
	remaining: 0,
	baseSeconds: 1,
	round: DRAWN_ROUND,
	timerIndicator: true,
	rulingLogCount: 1
};

/** The key of a dial's prototype: which dial, and its look. */
export const dialKey = (dial: string, look: string): string => `${dial}:${look}`;

/**
 * Puts the still and its early script at the template's marker. Throws when the template has no
 * place for it, so that a change of the template fails the build instead of painting later.
 */
export function withFrameStill(page: string, stillHtml: string, script: string): string {
	if (!page.includes(FRAME_STILL_MARKER)) throw new Error('the page template has no place for the frame still');
	if (/<\/script/i.test(script)) throw new Error("the frame still's script would end its element early");
	return page.replace(FRAME_STILL_MARKER, () => `${stillHtml}<script>${script}</script>`);
}

/** Takes the still away once the live frame has been drawn in its place. */
export const removeFrameStill = (doc: Document = document): void => removeStill(FRAME_STILL_ID, doc);
