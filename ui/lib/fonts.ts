/**
 * The text's web font: a stylesheet of its own, bundled with the UI (never fetched from elsewhere),
 * that only declares the faces; the browser fetches a font file when text needs it.
 *
 * It is kept out of the page's stylesheet, which every first paint waits for: reading its 124
 * faces there held the returning user's first frame some 18 ms in the desktop program, where the
 * system's copy of the typeface draws the text and the web font is only a fallback. So a plain
 * browser links the sheet from the page's head, holding its first paint as before (see
 * `textFacesLinkScript`), and a native host links it once the UI has started (`loadFonts`). The
 * digits' face is declared in each page's head (see digit-face.ts).
 */
import textFacesUrl from '@fontsource-variable/noto-sans-jp/index.css?url';
import { NATIVE_HOST_CHECK } from '$lib/platform/host';

export const TEXT_FACES_URL: string = textFacesUrl;

const LINK_ID = 'quillet-text-faces';

/** A head script: in a plain browser it links the text faces' sheet before the first paint, and the paint waits for it; in a native host it does nothing. */
export function textFacesLinkScript(): string {
	return `(function () {
	var native = false;
	try {
		${NATIVE_HOST_CHECK}
	} catch (e) {}
	if (native) return;
	try {
		var link = document.createElement('link');
		link.id = ${JSON.stringify(LINK_ID)};
		link.rel = 'stylesheet';
		link.href = ${JSON.stringify(TEXT_FACES_URL)};
		link.setAttribute('blocking', 'render');
		document.head.appendChild(link);
	} catch (e) {}
})();`;
}

/** Links the text faces' sheet unless the page's head has; settles when it is read, or fails when it cannot be. */
export function loadFonts(doc: Document = document): Promise<void> {
	if (doc.getElementById(LINK_ID)) return Promise.resolve();
	const link = doc.createElement('link');
	link.id = LINK_ID;
	link.rel = 'stylesheet';
	link.href = TEXT_FACES_URL;
	return new Promise((resolve, reject) => {
		link.addEventListener('load', () => resolve(), { once: true });
		link.addEventListener('error', () => reject(new Error(`the text faces' sheet ${TEXT_FACES_URL} did not load`)), { once: true });
		doc.head.append(link);
	});
}

/** The page with the head script that links the text faces' sheet right after its head style, ahead of the page's stylesheet. */
export function withTextFaces(page: string): string {
	const end = page.indexOf('</style>');
	if (end < 0 || end > page.indexOf('</head>')) throw new Error('the page template has no head style to place the text faces after');
	const at = end + '</style>'.length;
	return `${page.slice(0, at)}<script>${textFacesLinkScript()}</script>${page.slice(at)}`;
}
