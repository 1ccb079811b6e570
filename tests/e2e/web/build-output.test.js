// Checks of the built site that need no browser: the page set, the inline elements every
// page must carry for the native shell's content policy, and the files built from settings.
import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import { dirname, join, relative } from 'node:path';
import { before, describe, it } from 'node:test';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { assertBuilt, BUILD_DIR } from './harness.js';

const ROOT = fileURLToPath(new URL('../../../', import.meta.url));
const settings = JSON.parse(readFileSync(join(ROOT, 'config/settings.json'), 'utf8'));
const template = readFileSync(join(ROOT, 'ui/app.html'), 'utf8');

/** @param {string} dir */
function filesUnder(dir) {
	return readdirSync(dir, { recursive: true, withFileTypes: true })
		.filter((entry) => entry.isFile())
		.map((entry) => '/' + relative(BUILD_DIR, join(entry.parentPath ?? entry.path, entry.name)));
}

/**
 * The text of every script element without a src attribute, in document order.
 * @param {string} html
 */
function inlineScripts(html) {
	return [...html.matchAll(/<script\b([^>]*)>([\s\S]*?)<\/script>/g)]
		.filter(([, attributes = '']) => !/\bsrc\s*=/.test(attributes))
		.map(([, , text = '']) => text);
}

const read = (/** @type {string} */ path) => readFileSync(join(BUILD_DIR, path), 'utf8');

describe('build output', () => {
	/** @type {string[]} */
	let files;
	before(() => {
		assertBuilt();
		files = filesUnder(BUILD_DIR);
	});

	it('has exactly the ten pages and the fallback page', () => {
		assert.deepEqual(files.filter((path) => path.endsWith('.html')).sort(), [
			'/404.html',
			'/app.html',
			'/display.html',
			'/download.html',
			'/download/android.html',
			'/download/ios.html',
			'/download/linux.html',
			'/download/macos.html',
			'/download/windows.html',
			'/floor.html',
			'/index.html'
		]);
	});

	it('gives every page the theme script and the start-up script, and the nonce-marked style', () => {
		const [themeScript] = inlineScripts(template);
		assert.ok(themeScript);
		for (const page of files.filter((path) => path.endsWith('.html'))) {
			const html = read(page);
			const scripts = inlineScripts(html);
			// The landing page opens with the redirect of native hosts and carries its structured
			// data; the app's page shows the onboarding's still or the frame's, by scripts before the start.
			/** @type {(string | RegExp)[]} */
			const expected = [
				...(page === '/index.html'
					? [/location\.replace\("\/app"\)/, themeScript, /quillet-text-faces/, /"@type":"WebApplication"/]
					: [themeScript, /quillet-text-faces/]),
				...(page === '/app.html' ? [/document\.fonts/, /onboarding-still/, /frame-still/] : []),
				/\.start\(/
			];
			assert.equal(scripts.length, expected.length, `${page}: ${scripts.length} inline scripts`);
			expected.forEach((want, at) => {
				if (typeof want === 'string') assert.equal(scripts[at], want, `${page}: script ${at} is not the template's theme script`);
				else assert.match(scripts[at] ?? '', want, `${page}: script ${at}`);
			});
			assert.equal(html.match(/<style nonce="__QUILLET_STYLE_NONCE__">/g)?.length, 1, page);
			assert.doesNotMatch(html, /<style(?! nonce="__QUILLET_STYLE_NONCE__")/, page);
		}
	});

	it("declares the digits' faces in every page's head alone, and the app's page asks for them at once and preloads no script", () => {
		for (const page of files.filter((path) => path.endsWith('.html'))) {
			const html = read(page);
			const style = /<style nonce="__QUILLET_STYLE_NONCE__">([^<]*)<\/style>/.exec(html)?.[1] ?? '';
			const faces = style.match(/@font-face\{[^}]*\}/g) ?? [];
			assert.deepEqual(faces.map((face) => /font-weight:(\d+)/.exec(face)?.[1]), ['400', '500'], page);
			for (const face of faces) {
				for (const [, url] of face.matchAll(/url\("([^"]+)"\)/g)) assert.ok(files.includes(url ?? ''), `${page}: ${url} is not in the build`);
			}
		}
		// A second declaration of a face would be a second face, fetched again.
		for (const sheet of files.filter((path) => path.endsWith('.css'))) {
			assert.doesNotMatch(read(sheet), /@font-face\{[^}]*Geist Mono/, sheet);
		}
		assert.doesNotMatch(read('app.html'), /rel="modulepreload"/);
	});

	it("links the text faces' sheet, a file of its own, from every page's head, and no other sheet declares them", () => {
		const sheets = files.filter((path) => path.endsWith('.css'));
		const declaring = sheets.filter((sheet) => /@font-face\{[^}]*Noto Sans JP/.test(read(sheet)));
		assert.equal(declaring.length, 1, declaring.join(', '));
		const [facesSheet = ''] = declaring;
		const faces = read(facesSheet).match(/@font-face\{[^}]*\}/g) ?? [];
		assert.equal(faces.length, 124);
		for (const face of faces) {
			for (const [, url] of face.matchAll(/url\(([^)]+)\)/g)) {
				assert.ok(files.includes(join(dirname(facesSheet), url ?? '')), `${url} is not in the build`);
			}
		}
		for (const page of files.filter((path) => path.endsWith('.html'))) {
			const link = inlineScripts(read(page)).find((script) => script.includes('quillet-text-faces'));
			assert.match(link ?? '', new RegExp(`link\\.href = "${facesSheet.replace(/[.]/g, '\\.')}"`), page);
		}
	});

	it("sends a native host away from the landing page before any of the page's content", () => {
		const html = read('index.html');
		const redirect = html.indexOf('location.replace("/app")');
		assert.ok(redirect > 0 && redirect < html.indexOf('<script', html.indexOf('<script') + 1), 'the redirect is not the first script');
		assert.ok(redirect < html.indexOf('<body'));
		assert.ok(redirect < html.indexOf('<meta name="viewport"'));
	});

	it("gives every page its title and description in the HTML, the app pages the app's head and the hall display and floor page their own", () => {
		const head = (/** @type {string} */ html) => html.slice(0, html.indexOf('</head>'));
		const meta = (/** @type {string} */ html, /** @type {string} */ attribute, /** @type {string} */ name) =>
			head(html).match(new RegExp(`<meta ${attribute}="${name}" content="([^"]*)"`))?.[1];
		const appPages = ['/app.html', '/display.html', '/floor.html', '/404.html'];
		/** @type {Record<string, string>} */
		const ownTitles = { '/display.html': 'クイレット 会場表示', '/floor.html': 'クイレット フロア表示' };
		for (const page of files.filter((path) => path.endsWith('.html'))) {
			const html = read(page);
			const titles = [...head(html).matchAll(/<title>([^<]*)<\/title>/g)].map(([, title]) => title);
			assert.equal(titles.length, 1, `${page}: ${titles.length} titles`);
			assert.ok(meta(html, 'name', 'description'), `${page}: no description`);
			assert.match(head(html), /<link rel="icon" href="[^"]*\/icons\/quillet-mark\.svg"/, `${page}: no icon`);
			if (!appPages.includes(page) && page !== '/index.html') {
				assert.notEqual(titles[0], 'クイレット - ポケカイベント運営ツール', `${page} keeps a title of its own`);
				continue;
			}
			const title = ownTitles[page] ?? 'クイレット - ポケカイベント運営ツール';
			assert.equal(titles[0], title, page);
			assert.equal(meta(html, 'property', 'og:title'), title, page);
			assert.equal(meta(html, 'property', 'og:description'), meta(html, 'name', 'description'), page);
			assert.equal(meta(html, 'property', 'og:image'), `${settings.productSiteOrigin}/og-image.png`, page);
			assert.equal(meta(html, 'name', 'twitter:card'), 'summary_large_image', page);
		}
	});

	it('links the web manifest from every page but the floor page, which phones open and never install', () => {
		for (const page of files.filter((path) => path.endsWith('.html'))) {
			const linked = /<link rel="manifest"/.test(read(page));
			assert.equal(linked, page !== '/floor.html', page);
		}
	});

	it('loads the UI with absolute paths from the fallback page, which answers any depth, and relative ones from the pages', () => {
		assert.match(inlineScripts(read('404.html')).at(-1) ?? '', /import\("\/_app\/immutable\/bundle\./);
		for (const page of ['index.html', 'app.html']) {
			assert.match(inlineScripts(read(page)).at(-1) ?? '', /import\("\.\/_app\/immutable\/bundle\./, page);
		}
	});

	it('writes the public build settings to /_app/env.js', async () => {
		const { env } = await import(pathToFileURL(join(BUILD_DIR, '_app/env.js')).href);
		assert.deepEqual(env, {
			PUBLIC_VERSION: settings.version,
			PUBLIC_PRODUCT_SITE_ORIGIN: settings.productSiteOrigin,
			PUBLIC_CARD_DATABASE_ORIGIN: settings.cardDatabaseOrigin,
			PUBLIC_DESKTOP_PLATFORM_WORD: settings.desktopPlatformWord,
			PUBLIC_CRASH_REPORT_ADDRESS: settings.public.crashReportAddress,
			PUBLIC_ANALYTICS_TOKEN: settings.public.analyticsToken,
			PUBLIC_CHALLENGE_SITE_KEY: settings.public.challengeSiteKey,
			PUBLIC_SHARE_DISCORD_ORIGIN: settings.shareWebOrigins.discord,
			PUBLIC_SHARE_LINE_ORIGIN: settings.shareWebOrigins.line,
			PUBLIC_SHARE_WHATSAPP_ORIGIN: settings.shareWebOrigins.whatsapp,
			PUBLIC_SHARE_MESSENGER_ORIGIN: settings.shareWebOrigins.messenger,
			// The shipped build never updates itself: the package manager does.
			PUBLIC_UPDATER_KEY: ''
		});
	});

	it('ships the fonts as files of the bundle', () => {
		const fonts = files.filter((path) => /\.woff2?$/.test(path));
		assert.equal(fonts.filter((path) => path.includes('noto-sans-jp')).length, 124);
		assert.deepEqual(
			fonts
				.filter((path) => path.includes('geist-mono'))
				.map((path) => path.replace(/\.[^.]+\.(woff2?)$/, '.$1'))
				.sort(),
			['400', '500'].flatMap((weight) => [
				`/_app/immutable/assets/geist-mono-latin-${weight}-normal.woff`,
				`/_app/immutable/assets/geist-mono-latin-${weight}-normal.woff2`
			])
		);
		for (const sheet of files.filter((path) => path.endsWith('.css'))) {
			assert.doesNotMatch(read(sheet), /url\(\s*["']?(data:|https?:)/, sheet);
		}
	});

	it('names the product site origin in the sitemap and robots.txt', () => {
		const locations = [...read('sitemap.xml').matchAll(/<loc>([^<]+)<\/loc>/g)].map(([, loc]) => loc);
		assert.deepEqual(
			locations,
			['/', '/download', '/download/android', '/download/ios', '/download/linux', '/download/macos', '/download/windows'].map(
				(path) => settings.productSiteOrigin + path
			)
		);
		assert.match(read('robots.txt'), new RegExp(`^Sitemap: ${settings.productSiteOrigin}/sitemap.xml$`, 'm'));
	});

	it('has a site-verification file holding its own name', () => {
		const keys = files.filter((path) => /^\/[0-9a-f]{32}\.txt$/.test(path));
		assert.equal(keys.length, 1);
		const [key = ''] = keys;
		assert.equal(read(key), key.slice(1, 33) + '\n');
	});

	it('builds the worker with the version and the file list of this build', () => {
		assert.ok(files.includes('/service-worker.js'));
		const worker = read('service-worker.js');
		assert.match(worker, /addEventListener\(\s*["']notificationclick["']/);
		assert.match(worker, /addEventListener\(\s*["']fetch["']/);
		assert.ok(worker.includes(JSON.parse(read('_app/version.json')).version), 'the build version');
		for (const path of ['/_app/env.js', '/manifest.webmanifest', '/download/linux']) {
			assert.ok(worker.includes(`"${path}"`), path);
		}
	});

	it('lists icons in the web manifest that exist in the build', () => {
		const manifest = JSON.parse(read('manifest.webmanifest'));
		assert.equal(manifest.start_url, '/app');
		assert.equal(manifest.scope, '/');
		assert.equal(manifest.display, 'standalone');
		assert.equal(manifest.icons.length, 4);
		for (const icon of manifest.icons) assert.ok(files.includes(icon.src), icon.src);
	});
});
