/** The decoder with the bundle's own .wasm file; loaded only when the first scan starts. */
import wasmUrl from 'zxing-wasm/reader/zxing_reader.wasm?url';
import type { QrDecoder } from './qr-scan';
import { bundledModule, createZxingDecoder } from './zxing-decoder';

export function loadBundledDecoder(): Promise<QrDecoder> {
	return createZxingDecoder(bundledModule(new URL(wasmUrl, document.baseURI).href));
}
