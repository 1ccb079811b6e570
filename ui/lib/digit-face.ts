/**
 * The digits' typeface, declared in every page's head rather than in the stylesheet: its rules
 * arrive with the page's first bytes, so the app's page asks for the faces while the stylesheet
 * is still on its way, and the frame still's figures are drawn in them with its first paint.
 * "block": digits wait for the face, which comes from the program's own files in a few
 * milliseconds, and are never drawn first in another face and then changed.
 */
import latin400 from '@fontsource/geist-mono/files/geist-mono-latin-400-normal.woff2?url';
import latin400Woff from '@fontsource/geist-mono/files/geist-mono-latin-400-normal.woff?url';
import latin500 from '@fontsource/geist-mono/files/geist-mono-latin-500-normal.woff2?url';
import latin500Woff from '@fontsource/geist-mono/files/geist-mono-latin-500-normal.woff?url';

export const DIGIT_FAMILY = 'Geist Mono';

export interface DigitFace {
	weight: number;
	woff2: string;
	woff: string;
}

/**
 * The weights the UI draws digits in: normal and medium. Heavier text (semibold, bold) is drawn in
 * the medium face, the nearest one there is; no text is set lighter than normal.
 */
export const DIGIT_FACES: readonly DigitFace[] = [
	{ weight: 400, woff2: latin400, woff: latin400Woff },
	{ weight: 500, woff2: latin500, woff: latin500Woff }
];

/** A file address as a stylesheet's `url()` takes it; the build's asset paths need no quoting but are quoted all the same. */
const cssUrl = (path: string): string => `url("${path.replace(/["\\\n]/g, (c) => `\\${c}`)}")`;

/** The faces' `@font-face` rules. */
export function digitFaceRules(): string {
	return DIGIT_FACES
		.map(
			(face) =>
				`@font-face{font-family:'${DIGIT_FAMILY}';font-style:normal;font-weight:${face.weight};font-display:block;` +
				`src:${cssUrl(face.woff2)} format("woff2"),${cssUrl(face.woff)} format("woff")}`
		)
		.join('');
}

/**
 * A script, placed after the rules, that asks for every weight at once: the app's first screen
 * draws its figures in them, and the live UI right after.
 */
export function digitFaceLoadScript(): string {
	const fonts = DIGIT_FACES.map((face) => JSON.stringify(`${face.weight} 1em '${DIGIT_FAMILY}'`)).join(',');
	return `(function(){var f=document.fonts;if(!f||!f.load)return;[${fonts}].forEach(function(w){f.load(w).catch(function(){})})})();`;
}

/** The page template's one style element, which the page's policy admits by its nonce. */
const TEMPLATE_STYLE = /(<style nonce="[^"]*">[^<]*)(<\/style>)/;

/**
 * The page with the faces' rules in its head style and, where `load` is set, the script that asks
 * for them right after it. Throws when the template has no head style, so that a change of the
 * template fails the build instead of drawing digits in another face.
 */
export function withDigitFaces(page: string, load: boolean): string {
	if (!TEMPLATE_STYLE.test(page)) throw new Error("the page template has no head style to declare the digits' faces in");
	const script = load ? `<script>${digitFaceLoadScript()}</script>` : '';
	return page.replace(TEMPLATE_STYLE, (_, rules: string, end: string) => rules + digitFaceRules() + end + script);
}
