/**
 * The app page's early script for a returning user, bundled when the UI is built and put inline
 * right after the frame still: on a start at the timer page with the first-run introduction done,
 * it shows the still with the stored round's figures, marks the page usable in the frame that
 * first paints them where they can be seen (their face loaded), and holds the UI's start until that
 * frame has been painted. Otherwise it takes the still away and lets the start go.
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

/** How long a browser keeps text of a face still loading unseen ("block"); after it, text is drawn in the next face listed. */
const FONT_BLOCK_MS = 3000;

/**
 * Waits for the faces the still's figures are drawn in (the digits' face, which the page's head
 * asked for, keeps them unseen until it has loaded, see digit-face.ts) and settles once the
 * figures can be seen, in their face or, past the block, the next one; null where the page loads
 * no faces.
 */
function figureFaces(win: Window, still: Element): Promise<unknown> | null {
	const fonts = (win.document as Partial<Pick<Document, 'fonts'>>).fonts;
	if (!fonts) return null;
	const textByFont = new Map<string, string>();
	for (const figure of still.querySelectorAll('[data-dial-text], [data-timer-indicator]')) {
		const style = win.getComputedStyle(figure);
		const font = `${style.fontStyle} ${style.fontWeight} ${style.fontSize} ${style.fontFamily}`;
		textByFont.set(font, (textByFont.get(font) ?? '') + (figure.textContent ?? ''));
	}
	return Promise.race([
		Promise.allSettled([...textByFont].map(([font, text]) => fonts.load(font, text))),
		new Promise((resolve) => setTimeout(resolve, FONT_BLOCK_MS))
	]);
}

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
	// The still's text, its figures aside, needs no font file, so its first paint waits for none.
	doc.documentElement.style.fontFamily = doc.body.style.fontFamily = STILL_FONT_FAMILY;
	const faces = figureFaces(win, doc.getElementById(FRAME_STILL_ID) ?? doc.body);
	// The page is usable in the first frame whose figures can be seen.
	const painted = new Promise<void>((resolve) => {
		const markNextFrame = () =>
			win.requestAnimationFrame(() => {
				setTimeout(resolve);
				markUsable(win.performance);
			});
		if (faces) void faces.then(markNextFrame);
		else markNextFrame();
		setTimeout(resolve, UNPAINTED_START_MS);
	});
	const earlier = win[PAINTED_GLOBAL];
	win[PAINTED_GLOBAL] = () => Promise.all([earlier?.(), painted]);
}

startFrameStill(window);
