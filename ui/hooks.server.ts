import type { Handle } from '@sveltejs/kit';
import { base } from '$app/paths';
import { render } from 'svelte/server';
import { documentDescription, documentTitle } from '$lib/document';
import { withDigitFaces } from '$lib/digit-face';
import { withTextFaces } from '$lib/fonts';
import { nativeHostRedirectScript } from '$lib/platform';
import OnboardingStill from './frame/onboarding/OnboardingStill.svelte';
import { STILL_MARKER, withOnboardingStill } from './frame/onboarding/still';
import { FRAME_STILL_MARKER, withFrameStill } from './frame/still/frame-still';
import { frameStillHtml } from './frame/still/render-still';
import frameStillScript from 'virtual:quillet/frame-still-script';
import PageMeta from './site/PageMeta.svelte';
import { HALL_DISPLAY_TITLE } from './display/title';
import { FLOOR_TITLE } from './floor/title';

/** Where the page template takes the landing page's first script. */
const REDIRECT_MARKER = '<!--quillet:early-redirect-->';
/** The template's link to the web manifest, which the floor page must not carry: phones do not install it. */
const MANIFEST_LINK = /<link rel="manifest"[^>]*>\s*/;

// The head the app's pages open with, in the HTML itself: a tab, a bookmark or the window has
// the title, description, sharing tags and icon (the template's) before any script runs.
const headTitled = (title: string) => render(PageMeta, { props: { title, description: documentDescription } }).head;
const appHead = headTitled(documentTitle);
/** The hall display is a window of its own, named apart from the main window from the first byte. */
const displayHead = headTitled(HALL_DISPLAY_TITLE);
/** The floor page opens on judges' phones, its tab named from the first byte. */
const floorHead = headTitled(FLOOR_TITLE);
/** The frame and the timer page, drawn once for the app's page. */
const frameStill = frameStillHtml();

/** The page with the given head, unless it brings a title of its own (the site pages do). */
function withHead(html: string, pageHead: string): string {
	const headEnd = html.indexOf('</head>');
	if (headEnd < 0) throw new Error('the page has no head to take the title and description');
	if (/<title>/.test(html.slice(0, headEnd))) return html;
	return html.slice(0, headEnd) + pageHead + html.slice(headEnd);
}

// Pages are only built ahead of time (the UI has no server): this runs while they are written.
// The app's page gets the onboarding's welcome screen and the frame with the timer page as plain
// HTML, so that a first start paints the one and a returning user's start the other, with the
// stored round's figures, before the UI's script has loaded; the landing page gets, as its first
// script, the redirect that sends either native host to the app before anything of the page is drawn.
// Every page declares the digits' faces in its head; the app's page asks for them at once. A plain
// browser links the text faces' sheet from the head; a native host once the UI has started.
// The app's page names none of the UI's scripts for early loading: the script waits for the
// still's first paint, and a script fetched ahead is compiled ahead, before that paint.
export const handle: Handle = ({ event, resolve }) => {
	const path = event.url.pathname;
	const isApp = path === `${base}/app`;
	const isLanding = path === `${base}/`;
	return resolve(event, {
		preload: ({ type }) => type === 'css' || (type === 'js' && !isApp),
		transformPageChunk: ({ html }) => {
			const redirect = isLanding ? `<script>${nativeHostRedirectScript(`${base}/app`)}</script>` : '';
			const isFloor = path === `${base}/floor`;
			const pageHead = path === `${base}/display` ? displayHead : isFloor ? floorHead : appHead;
			const template = isFloor ? html.replace(MANIFEST_LINK, '') : html;
			const page = withTextFaces(withDigitFaces(withHead(template.replace(REDIRECT_MARKER, () => redirect), pageHead), isApp));
			if (!isApp) return page.replace(STILL_MARKER, '').replace(FRAME_STILL_MARKER, '');
			return withFrameStill(withOnboardingStill(page, render(OnboardingStill).body), frameStill, frameStillScript);
		}
	});
};
