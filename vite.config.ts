import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { sveltekit } from '@sveltejs/kit/vite';
import tailwindcss from '@tailwindcss/vite';
import { build, type Plugin, type Rollup } from 'vite';
import { defineConfig } from 'vitest/config';

interface Settings {
	version: string;
	productSiteOrigin: string;
	cardDatabaseOrigin: string;
	desktopPlatformWord: string;
	updaterPubkey: string;
	shareWebOrigins: { discord: string; line: string; whatsapp: string; messenger: string };
	public: { crashReportAddress: string; analyticsToken: string; challengeSiteKey: string };
}

// config/settings.json is the one place for build-time settings. The UI's share of it reaches
// the pages through $env/dynamic/public, which SvelteKit fills from the environment of the build
// and writes to _app/env.js, so it is set here, before the SvelteKit plugin reads the environment.
// A test build (QUILLET_SETTINGS=config/settings.test.json) points the product web site at a
// local test server.
const settingsFile = process.env.QUILLET_SETTINGS ?? 'config/settings.json';
const settings: Settings = JSON.parse(readFileSync(new URL(`./${settingsFile}`, import.meta.url), 'utf8'));
Object.assign(process.env, {
	PUBLIC_VERSION: settings.version,
	PUBLIC_PRODUCT_SITE_ORIGIN: settings.productSiteOrigin,
	PUBLIC_CARD_DATABASE_ORIGIN: settings.cardDatabaseOrigin,
	PUBLIC_DESKTOP_PLATFORM_WORD: settings.desktopPlatformWord,
	PUBLIC_SHARE_DISCORD_ORIGIN: settings.shareWebOrigins.discord,
	PUBLIC_SHARE_LINE_ORIGIN: settings.shareWebOrigins.line,
	PUBLIC_SHARE_WHATSAPP_ORIGIN: settings.shareWebOrigins.whatsapp,
	PUBLIC_SHARE_MESSENGER_ORIGIN: settings.shareWebOrigins.messenger,
	PUBLIC_CRASH_REPORT_ADDRESS: settings.public.crashReportAddress,
	PUBLIC_ANALYTICS_TOKEN: settings.public.analyticsToken,
	PUBLIC_CHALLENGE_SITE_KEY: settings.public.challengeSiteKey,
	// Only builds that update themselves (QUILLET_SELF_UPDATE=1: the portable edition and the test
	// build) carry the key; without it the UI's desktop update path stays off.
	PUBLIC_UPDATER_KEY: process.env.QUILLET_SELF_UPDATE === '1' ? settings.updaterPubkey : ''
});

/**
 * The router's live-region element carries an inline style attribute, which the desktop program's
 * content policy blocks (and reports) on every page. Its look lives in app.css instead. Remove this
 * once the router ships the element without the attribute (sveltejs/kit#11993).
 */
function announcerWithoutInlineStyle(): Plugin {
	return {
		name: 'quillet:announcer-without-inline-style',
		enforce: 'pre',
		transform(code, id) {
			// Any generated directory: builds may run with their own (QUILLET_KIT_DIR).
			if (!id.replaceAll('\\', '/').endsWith('/generated/root.svelte')) return null;
			return code.replace(/(<div id="svelte-announcer"[^>]*?)\s+style="[^"]*"/, '$1');
		}
	};
}

const uiDir = fileURLToPath(new URL('./ui', import.meta.url));

/**
 * The app page's early scripts, each bundled from the UI's own TypeScript modules into one
 * self-contained script that the page carries inline (the program's policy admits it by its hash,
 * which the asset bundle takes from the built page). `import script from 'virtual:quillet/<name>'`
 * gives its text.
 */
function earlyScripts(entries: Record<string, string>): Plugin {
	const prefix = 'virtual:quillet/';
	// SvelteKit's public environment, which the bundles below are built without: the values set
	// above, so that a module reading a build setting (the host's checks do) reads the same as in the UI.
	const envId = '$env/dynamic/public';
	const env = Object.fromEntries(Object.entries(process.env).filter(([key]) => key.startsWith('PUBLIC_')));
	const publicEnv: Plugin = {
		name: 'quillet:early-public-env',
		resolveId: (source) => (source === envId ? `\0${envId}` : null),
		load: (id) => (id === `\0${envId}` ? `export const env = ${JSON.stringify(env)};` : null)
	};
	return {
		name: 'quillet:early-scripts',
		resolveId: (id) => (id.startsWith(prefix) && id.slice(prefix.length) in entries ? `\0${id}` : null),
		async load(id) {
			if (!id.startsWith(`\0${prefix}`)) return null;
			const entry = entries[id.slice(prefix.length + 1)];
			if (entry === undefined) return null;
			const output = (await build({
				configFile: false,
				logLevel: 'warn',
				plugins: [publicEnv],
				resolve: { alias: { $lib: `${uiDir}/lib`, ui: uiDir } },
				build: {
					write: false,
					minify: true,
					copyPublicDir: false,
					lib: { entry: `${uiDir}/${entry}`, formats: ['iife'], name: 'quilletEarly' }
				}
			})) as Rollup.RollupOutput | Rollup.RollupOutput[];
			const chunk = (Array.isArray(output) ? output[0] : output)?.output[0];
			if (!chunk || chunk.type !== 'chunk') throw new Error(`the early script ${entry} was not bundled`);
			this.addWatchFile(`${uiDir}/${entry}`);
			return `export default ${JSON.stringify(chunk.code.trim())};`;
		}
	};
}

export default defineConfig({
	plugins: [
		announcerWithoutInlineStyle(),
		earlyScripts({ 'frame-still-script': 'frame/still/early.ts' }),
		tailwindcss(),
		sveltekit()
	],
	build: {
		// Fonts and images stay files: the asset bundle lists them by path, and the page policy
		// admits no data: addresses.
		assetsInlineLimit: 0
	},
	test: {
		include: ['ui/**/*.test.ts'],
		environment: 'node'
	}
});
