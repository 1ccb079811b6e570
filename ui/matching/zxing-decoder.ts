/**
 * The QR decoder on ZXing's reader build. Its WebAssembly module comes from where the caller
 * says: the bundle's own copy in the app, the file itself in tests. The library would otherwise
 * fetch it from a public CDN, which the app never contacts.
 */
import { prepareZXingModule, readBarcodes, type ReaderOptions, type ZXingModuleOverrides } from 'zxing-wasm/reader';
import type { QrDecoder } from './qr-scan';
import type { Pixels } from './scan-area';

// Every symbology the reader knows: whatever it reads is taken as text.
const READER_OPTIONS: ReaderOptions = { formats: [], tryHarder: true, maxNumberOfSymbols: 1 };

/** Module settings that take the .wasm file from `wasmUrl` and nothing from anywhere else. */
export function bundledModule(wasmUrl: string): ZXingModuleOverrides {
	return {
		locateFile: (path: string, prefix: string) => (path.endsWith('.wasm') ? wasmUrl : prefix + path)
	};
}

export async function createZxingDecoder(overrides: ZXingModuleOverrides): Promise<QrDecoder> {
	await prepareZXingModule({ overrides, fireImmediately: true });
	return {
		async decode(image: Pixels) {
			const results = await readBarcodes({ width: image.width, height: image.height, data: image.data } as ImageData, READER_OPTIONS);
			return results.find((result) => result.isValid)?.text ?? null;
		}
	};
}
