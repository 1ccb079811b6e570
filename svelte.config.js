import adapter from '@sveltejs/adapter-static';
import { vitePreprocess } from '@sveltejs/vite-plugin-svelte';

const output = process.env.QUILLET_UI_OUT ?? 'build';
// Lets a second build run beside the usual one without sharing generated files.
const generated = process.env.QUILLET_KIT_DIR ?? '.svelte-kit';

/** @type {import('@sveltejs/kit').Config} */
const config = {
	preprocess: vitePreprocess(),
	kit: {
		// Pages and assets land together in build/ (build-test/ for the test build), from which the
		// native asset bundle is made. Every route is prerendered ("/" is index.html); any other path
		// is answered by 404.html, where the router shows the error page.
		adapter: adapter({ pages: output, assets: output, fallback: '404.html', strict: true }),
		files: {
			src: 'ui',
			assets: 'static',
			routes: 'ui/routes',
			lib: 'ui/lib',
			params: 'ui/params',
			appTemplate: 'ui/app.html',
			errorTemplate: 'ui/error.html',
			hooks: {
				client: 'ui/hooks.client',
				server: 'ui/hooks.server',
				universal: 'ui/hooks'
			},
			serviceWorker: 'ui/service-worker'
		},
		// The worker is registered by the platform module, never automatically: the
		// desktop program must not run the web edition's worker.
		serviceWorker: { register: false },
		alias: { ui: 'ui' },
		outDir: generated,
		// One script for the whole UI: the program serves every module through its own scheme, and
		// one request, parsed once, reaches the first paint sooner than some thirty small ones.
		output: { bundleStrategy: 'single' }
	}
};

export default config;
