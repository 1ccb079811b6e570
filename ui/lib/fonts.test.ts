import { JSDOM } from 'jsdom';
import { describe, expect, it } from 'vitest';
import { TEXT_FACES_URL, loadFonts, withTextFaces } from './fonts';

const TEMPLATE =
	'<html><head><script>theme()</script><style nonce="__QUILLET_STYLE_NONCE__">body{margin:0}</style>' +
	'<link href="./_app/immutable/assets/bundle.css" rel="stylesheet"></head><body><style>.x{}</style></body></html>';

const faceLinks = (doc: Document) => [...doc.querySelectorAll('link[rel="stylesheet"]')].filter((link) => link.getAttribute('href') === TEXT_FACES_URL);

describe("the text faces' sheet", () => {
	it("is linked by a head script placed after the head style and ahead of the page's stylesheet", () => {
		const page = withTextFaces(TEMPLATE);
		const script = page.indexOf('<script>(function');
		expect(script).toBe(page.indexOf('</style>') + '</style>'.length);
		expect(script).toBeLessThan(page.indexOf('<link href="./_app'));
		expect(page.replace(/<script>\(function[\s\S]*?<\/script>/, '')).toBe(TEMPLATE);
	});

	it.each(['<html><head></head><body><style></style></body></html>', '<html><body></body></html>'])(
		'fails the build for a template without a head style (%s)',
		(template) => {
			expect(() => withTextFaces(template)).toThrow(/no head style/);
		}
	);

	it('is linked once the UI has started where the head has not, and the load settles when the sheet is read', async () => {
		const { window } = new JSDOM('<!doctype html><head></head><body></body>');
		const loading = loadFonts(window.document);
		const [link] = faceLinks(window.document);
		expect(link?.hasAttribute('blocking')).toBe(false);
		link!.dispatchEvent(new window.Event('load'));
		await expect(loading).resolves.toBeUndefined();
		// Where the page's head linked it, nothing is added.
		await expect(loadFonts(window.document)).resolves.toBeUndefined();
		expect(faceLinks(window.document)).toHaveLength(1);
	});

	it('fails the load when the sheet cannot be read', async () => {
		const { window } = new JSDOM('<!doctype html><head></head><body></body>');
		const loading = loadFonts(window.document);
		faceLinks(window.document)[0]!.dispatchEvent(new window.Event('error'));
		await expect(loading).rejects.toThrow(/did not load/);
	});
});
