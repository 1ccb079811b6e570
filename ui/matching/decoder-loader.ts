import { loadOnce } from '$lib/load-once';
import type { QrDecoder } from './qr-scan';

/** One decoder for the run, fetched (with its WebAssembly) when the first scan starts. */
export const loadDecoder = loadOnce<QrDecoder>(() =>
	import('./bundled-decoder').then((module) => module.loadBundledDecoder())
);
