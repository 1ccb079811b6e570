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

/** Settles once every one of `loads` has, or past the block, whichever comes first. */
function withinBlock(loads: readonly Promise<unknown>[]): Promise<unknown> {
	return Promise.race([Promise.allSettled(loads), new Promise((resolve) => setTimeout(resolve, FONT_BLOCK_MS))]);
}

/** The page's font set; undefined where the page has none (JSDOM). */
function fontSetOf(win: Window): FontFaceSet | undefined {
	return (win.document as Partial<Pick<Document, 'fonts'>>).fonts;
}

/**
 * Waits for the faces the still's figures are drawn in (the digits' face, which the page's head
 * asked for, keeps them unseen until it has loaded, see digit-face.ts) and settles once the
 * figures can be seen, in their face or, past the block, the next one; null where the page loads
 * no faces.
 */
function figureFaces(win: Window, still: Element): Promise<unknown> | null {
	const fonts = fontSetOf(win);
	if (!fonts) return null;
	const textByFont = new Map<string, string>();
	for (const figure of still.querySelectorAll('[data-dial-text], [data-timer-indicator]')) {
		const style = win.getComputedStyle(figure);
		const font = `${style.fontStyle} ${style.fontWeight} ${style.fontSize} ${style.fontFamily}`;
		textByFont.set(font, (textByFont.get(font) ?? '') + (figure.textContent ?? ''));
	}
	return withinBlock([...textByFont].map(([font, text]) => fonts.load(font, text)));
}

/**
 * The faces the page's head has asked for and that are still on their way (the digits'), settled
 * once each is in or has failed, or past the block; null where none is loading. The still is put
 * together once they are in: laid out while a face loads, every size of its digits is measured in
 * stand-in faces first, and each stand-in is a round of system font look-ups (some tens of
 * milliseconds in all) that the first paint waits for, while the faces themselves come from the
 * program's own files in a few milliseconds.
 */
function loadingFaces(win: Window): Promise<unknown> | null {
	const fonts = fontSetOf(win);
	if (!fonts) return null;
	const loading = [...fonts].filter((face) => face.status === 'loading');
	if (loading.length === 0) return null;
	return withinBlock(loading.map((face) => face.loaded));
}

/** Shows the still with the stored round's figures; settles once its first frame whose figures can be seen has been painted, at once where it cannot be shown. */
function showStill(win: Window, store: ReturnType<typeof pageStore>): Promise<void> {
	const doc = win.document;
	if (!showFrameStill(doc, stillFigures(store, Date.now()), frameLayoutAt(win.innerWidth))) {
		doc.getElementById(FRAME_STILL_ID)?.remove();
		return Promise.resolve();
	}
	// The still's text, its figures aside, needs no font file, so its first paint waits for none.
	doc.documentElement.style.fontFamily = doc.body.style.fontFamily = STILL_FONT_FAMILY;
	const faces = figureFaces(win, doc.getElementById(FRAME_STILL_ID) ?? doc.body);
	// The page is usable in the first frame whose figures can be seen.
	return new Promise<void>((resolve) => {
		const markNextFrame = () =>
			win.requestAnimationFrame(() => {
				setTimeout(resolve);
				markUsable(win.performance);
			});
		if (faces) void faces.then(markNextFrame);
		else markNextFrame();
	});
}

function startFrameStill(win: Window & { [PAINTED_GLOBAL]?: PaintedWait }): void {
	const doc = win.document;
	const store = pageStore();
	const shows =
		isOnboardingCompleted(store) && pageFromQuery(new URLSearchParams(win.location.search).get('page')) === 'timer';
	if (!shows) {
		doc.getElementById(FRAME_STILL_ID)?.remove();
		return;
	}
	const faces = loadingFaces(win);
	const shown = faces ? faces.then(() => showStill(win, store)) : showStill(win, store);
	// A page hidden at start paints no frame: the UI starts all the same.
	const painted = Promise.race([shown, new Promise<void>((resolve) => setTimeout(resolve, UNPAINTED_START_MS))]);
	const earlier = win[PAINTED_GLOBAL];
	win[PAINTED_GLOBAL] = () => Promise.all([earlier?.(), painted]);
}

startFrameStill(window);
