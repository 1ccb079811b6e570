// A small static server for the built site, resolving paths the way the desktop program's
// asset bundle does: the file itself, else path + ".html", else path + "/index.html", else the
// fallback page "404.html". On request it also answers HTML pages with a content security policy
// made the way the desktop program makes its own: the inline scripts admitted by their hashes,
// the style element admitted by a fresh nonce, so that "'unsafe-inline'" no longer applies.
import { createHash, randomBytes } from 'node:crypto';
import { createServer } from 'node:http';
import { readFile, stat } from 'node:fs/promises';
import { extname, join, resolve, sep } from 'node:path';

/** @type {Record<string, string>} */
const CONTENT_TYPES = {
	'.html': 'text/html; charset=utf-8',
	'.js': 'text/javascript; charset=utf-8',
	'.css': 'text/css; charset=utf-8',
	'.json': 'application/json',
	'.webmanifest': 'application/manifest+json',
	'.svg': 'image/svg+xml',
	'.png': 'image/png',
	'.woff': 'font/woff',
	'.woff2': 'font/woff2',
	'.txt': 'text/plain; charset=utf-8',
	'.wasm': 'application/wasm',
	'.xml': 'application/xml'
};

/** @param {string} path */
async function isFile(path) {
	try {
		return (await stat(path)).isFile();
	} catch {
		return false;
	}
}

/**
 * The file under root that answers a request path; never a path outside root.
 * @param {string} root
 * @param {string} requestPath
 */
async function resolveFile(root, requestPath) {
	const name = decodeURIComponent(requestPath).replace(/\/$/, '');
	const base = resolve(root, '.' + name);
	const inside = base === root || base.startsWith(root + sep);
	if (inside) {
		for (const candidate of [base, base + '.html', join(base, 'index.html')]) {
			if (await isFile(candidate)) return candidate;
		}
	}
	return join(root, '404.html');
}

const STYLE_NONCE_PLACEHOLDER = '__QUILLET_STYLE_NONCE__';

/**
 * @typedef {object} PagePolicy
 * @property {string[]} connect origins admitted for connections besides the page's own
 * @property {string[]} frames origins admitted for frames
 */

/**
 * The page with its nonce placeholders filled in, and the policy header that goes with it.
 * @param {string} html
 * @param {PagePolicy} policy
 */
export function withPagePolicy(html, policy) {
	const nonce = randomBytes(16).toString('base64');
	const page = html.replaceAll(STYLE_NONCE_PLACEHOLDER, nonce);
	const hashes = [...page.matchAll(/<script\b([^>]*)>([\s\S]*?)<\/script>/g)]
		.filter(([, attributes = '']) => !/\bsrc\s*=/.test(attributes))
		.map(([, , text = '']) => `'sha256-${createHash('sha256').update(text, 'utf8').digest('base64')}'`);
	const directives = [
		["default-src", "'self'"],
		['script-src', "'self'", "'wasm-unsafe-eval'", ...hashes],
		['style-src', "'self'", "'unsafe-inline'", `'nonce-${nonce}'`],
		['img-src', "'self'", 'data:'],
		['font-src', "'self'"],
		['connect-src', "'self'", ...policy.connect],
		['frame-src', ...policy.frames],
		['media-src', "'self'"],
		['worker-src', "'self'"],
		['manifest-src', "'self'"],
		['frame-ancestors', "'none'"]
	];
	return { page, header: directives.map((directive) => directive.join(' ')).join('; ') };
}

/**
 * Serves the folder root on 127.0.0.1 at an ephemeral port.
 * @param {string} root
 * @param {{ policy?: PagePolicy }} [options] with `policy`, HTML pages carry that policy
 * @returns {Promise<{ origin: string, close: () => Promise<void> }>}
 */
export async function startStaticServer(root, { policy } = {}) {
	const absoluteRoot = resolve(root);
	const server = createServer(async (request, response) => {
		try {
			const { pathname } = new URL(request.url ?? '/', 'http://127.0.0.1');
			const file = await resolveFile(absoluteRoot, pathname);
			let body = await readFile(file);
			/** @type {Record<string, string | number>} */
			const headers = { 'Content-Type': CONTENT_TYPES[extname(file)] ?? 'application/octet-stream' };
			if (policy && extname(file) === '.html') {
				const { page, header } = withPagePolicy(body.toString('utf8'), policy);
				body = Buffer.from(page, 'utf8');
				headers['Content-Security-Policy'] = header;
			}
			headers['Content-Length'] = body.length;
			response.writeHead(200, headers);
			response.end(request.method === 'HEAD' ? undefined : body);
		} catch (error) {
			response.writeHead(500, { 'Content-Type': 'text/plain; charset=utf-8' });
			response.end(String(error));
		}
	});
	await new Promise((resolveListen, reject) => {
		server.once('error', reject);
		server.listen(0, '127.0.0.1', () => resolveListen(undefined));
	});
	const address = server.address();
	if (address === null || typeof address === 'string') throw new Error('server has no port');
	return {
		origin: `http://127.0.0.1:${address.port}`,
		close: () =>
			new Promise((resolveClose) => {
				server.closeAllConnections();
				server.close(() => resolveClose());
			})
	};
}
