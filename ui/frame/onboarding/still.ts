import { ONBOARDING_KEY } from './onboarding';

export const ONBOARDING_STILL_ID = 'onboarding-still';

/** Where the page template takes the still and its early script. */
export const STILL_MARKER = '<!--quillet:onboarding-still-->';

/** The name of the promise-returning function the page's start waits on. */
const PAINTED_GLOBAL = '__quilletStillPainted';

/**
 * The page's typeface while the still shows: the system's copy of the UI's typeface where one is
 * installed, else the UI's own. The page's root and body name the web font first, and a page
 * loads the face that draws their spaces before its first paint even when no text of theirs is
 * seen; with the system's face first, the still paints without waiting for any font file.
 */
export const STILL_FONT_FAMILY = "'Noto Sans CJK JP', var(--font-sans-stack)";

/**
 * The early script placed right after the still. On a first start (no stored completion, and a
 * store that can be read, exactly as `isOnboardingCompleted` decides) it shows the still and holds
 * the UI's start until the still has been painted, so the script's loading cannot push the first
 * paint back; otherwise it removes the still and lets the start go at once. A page that paints no
 * frame (hidden at start) starts after 250 ms.
 */
export function stillScript(): string {
	return `(function () {
	var still = document.getElementById(${JSON.stringify(ONBOARDING_STILL_ID)});
	var first = false;
	try {
		first = localStorage.getItem(${JSON.stringify(ONBOARDING_KEY)}) !== '1';
	} catch (e) {}
	var painted = Promise.resolve();
	if (still && first) {
		still.hidden = false;
		document.documentElement.style.fontFamily = document.body.style.fontFamily = ${JSON.stringify(STILL_FONT_FAMILY)};
		painted = new Promise(function (resolve) {
			requestAnimationFrame(function () {
				setTimeout(resolve);
			});
			setTimeout(resolve, 250);
		});
	} else if (still) {
		still.remove();
	}
	window.${PAINTED_GLOBAL} = function () {
		return painted;
	};
})();`;
}

const WAIT_FOR_STILL = `(window.${PAINTED_GLOBAL} ? window.${PAINTED_GLOBAL}() : Promise.resolve())`;

const START_IMPORT = /import\((["'][^"']*\/_app\/env\.js["'])\)/;

/**
 * Puts the still and its early script at the template's marker, and makes the UI's start wait
 * for the still's paint. Throws when the page's start cannot be found, so that a change in how
 * the page starts fails the build instead of silently painting later.
 */
export function withOnboardingStill(page: string, stillHtml: string): string {
	if (!page.includes(STILL_MARKER)) throw new Error('the page template has no place for the onboarding still');
	if (!START_IMPORT.test(page)) throw new Error("the page's start script no longer loads _app/env.js");
	return page
		.replace(STILL_MARKER, () => `${stillHtml}<script>${stillScript()}</script>`)
		// Should the early script not have run, the start goes ahead rather than waiting forever.
		.replace(START_IMPORT, (_, url: string) => `${WAIT_FOR_STILL}.then(() => import(${url}))`);
}

/** Takes the still `id` away, and gives the page its own typeface back: the live UI is drawn in its place. */
export function removeStill(id: string, doc: Document = document): void {
	const still = doc.getElementById(id);
	if (!still) return;
	still.remove();
	doc.documentElement.style.removeProperty('font-family');
	doc.body.style.removeProperty('font-family');
}

/** Takes the welcome screen's still away: the live onboarding or the frame is drawn in its place. */
export const removeOnboardingStill = (doc: Document = document): void => removeStill(ONBOARDING_STILL_ID, doc);
