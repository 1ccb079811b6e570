/**
 * The app page's early script for a returning user, bundled when the UI is built and put inline
 * right after the frame still: on a start at the timer page with the first-run introduction done,
 * it shows the still with the stored round's figures, marks the page usable in the frame that
 * first paints them, and holds the UI's start until that frame has been painted. Otherwise it
 * takes the still away and lets the start go.
 */
import { pageStore } from '$lib/storage';
import { frameLayoutAt } from '../breakpoints';
import { isOnboardingCompleted } from '../onboarding/onboarding';
import { STILL_FONT_FAMILY } from '../onboarding/still';
import { pageFromQuery } from '../pages';
import { markUsable } from '../usable-mark';
import { FRAME_STILL_ID, PAINTED_GLOBAL } from './frame-still';
import { showFrameStill } from './show-frame-still';
import { stillFigures } from './still-figures';

type PaintedWait = () => Promise<unknown>;

/** The UI's start after a page that paints no frame (hidden at start). */
const UNPAINTED_START_MS = 250;

function startFrameStill(win: Window & { [PAINTED_GLOBAL]?: PaintedWait }): void {
	const doc = win.document;
	const store = pageStore();
	const shown =
		isOnboardingCompleted(store) &&
		pageFromQuery(new URLSearchParams(win.location.search).get('page')) === 'timer' &&
		showFrameStill(doc, stillFigures(store, Date.now()), frameLayoutAt(win.innerWidth));
	if (!shown) {
		doc.getElementById(FRAME_STILL_ID)?.remove();
		return;
	}
	// The still's own text needs no font file, so its first paint waits for none.
	doc.documentElement.style.fontFamily = doc.body.style.fontFamily = STILL_FONT_FAMILY;
	const painted = new Promise<void>((resolve) => {
		win.requestAnimationFrame(() => {
			setTimeout(resolve);
			markUsable(win.performance);
		});
		setTimeout(resolve, UNPAINTED_START_MS);
	});
	const earlier = win[PAINTED_GLOBAL];
	win[PAINTED_GLOBAL] = () => Promise.all([earlier?.(), painted]);
}

startFrameStill(window);
