/**
 * Loads the text's web font stylesheet. It is bundled with the UI (never fetched from elsewhere);
 * the sheet only declares its faces, and the browser fetches a font file when text needs it. The
 * digits' face is declared in each page's head (see digit-face.ts), so the page's early stills draw
 * it as the live UI does.
 */
export async function loadFonts(): Promise<void> {
	await import('@fontsource-variable/noto-sans-jp');
}
