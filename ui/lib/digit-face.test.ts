import { describe, expect, it } from 'vitest';
import { DIGIT_FACES, digitFaceLoadScript, withDigitFaces } from './digit-face';

const TEMPLATE =
	'<html><head><script>theme()</script><style nonce="__QUILLET_STYLE_NONCE__">body{margin:0}</style>' +
	'<link rel="icon" href="x.svg"></head><body></body></html>';

/** Runs the load script against a page whose font set records what it is asked for. */
function runLoadScript(fonts: unknown): void {
	new Function('document', digitFaceLoadScript())({ fonts });
}

describe("the digits' faces in a page's head", () => {
	it.each([
		{ load: false, scripts: 1 },
		{ load: true, scripts: 2 }
	])('declares every weight in the template style (asks for them at once: $load)', ({ load, scripts }) => {
		const page = withDigitFaces(TEMPLATE, load);
		const style = /<style nonce="__QUILLET_STYLE_NONCE__">([^<]*)<\/style>/.exec(page)?.[1] ?? '';
		expect(style.startsWith('body{margin:0}')).toBe(true);
		const rules = style.match(/@font-face\{[^}]*\}/g) ?? [];
		expect(rules.map((rule) => /font-weight:(\d+)/.exec(rule)?.[1])).toEqual(DIGIT_FACES.map((face) => String(face.weight)));
		for (const [at, rule] of rules.entries()) {
			expect(rule).toContain("font-family:'Geist Mono'");
			expect(rule).toContain('font-display:block');
			// The smaller file first; the older format only where a browser lacks the newer.
			const woff2 = rule.indexOf(`url("${DIGIT_FACES[at]!.woff2}") format("woff2")`);
			expect(woff2).toBeGreaterThan(0);
			expect(woff2).toBeLessThan(rule.indexOf(`url("${DIGIT_FACES[at]!.woff}") format("woff")`));
		}
		expect(page.match(/<script>/g)).toHaveLength(scripts);
		// Only after the rules: a font set knows no face before its rule has been read.
		if (load) expect(page.indexOf('document.fonts')).toBeGreaterThan(page.indexOf('</style>'));
		expect(page.endsWith('<link rel="icon" href="x.svg"></head><body></body></html>')).toBe(true);
	});

	it('fails the build for a template without its style', () => {
		expect(() => withDigitFaces('<html><head></head></html>', true)).toThrow(/no head style/);
	});

	it('asks the font set for each weight, and does nothing where a page has no font set', () => {
		const asked: string[] = [];
		runLoadScript({ load: (font: string) => (asked.push(font), Promise.resolve([])) });
		expect(asked).toEqual(DIGIT_FACES.map((face) => `${face.weight} 1em 'Geist Mono'`));
		expect(() => runLoadScript(undefined)).not.toThrow();
	});

	it('leaves no rejection unhandled when a face fails to load', async () => {
		const unhandled: unknown[] = [];
		const onUnhandled = (reason: unknown) => unhandled.push(reason);
		process.on('unhandledRejection', onUnhandled);
		try {
			runLoadScript({ load: () => Promise.reject(new Error('network')) });
			await new Promise((resolve) => setTimeout(resolve, 0));
			expect(unhandled).toEqual([]);
		} finally {
			process.off('unhandledRejection', onUnhandled);
		}
	});
});
