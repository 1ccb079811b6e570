// The real decoder on pictures of real codes: qrencode (a Debian package) draws them at test time.
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { beforeAll, describe, expect, it } from 'vitest';
import { FakeClock } from '$lib/testing/fakes';
import { QrScan, type QrDecoder } from './qr-scan';
import { mirrored, type Pixels } from './scan-area';
import { bundledModule, createZxingDecoder } from './zxing-decoder';

const MODULE_PIXELS = 4;

/** A code as qrencode draws it in text ("##" per dark module), as black-on-white pixels. */
function qrPicture(text: string): Pixels {
	const drawing = execFileSync('qrencode', ['-t', 'ASCII', '-m', '4', '-l', 'M', text], { encoding: 'utf8' });
	const rows = drawing.split('\n').filter((line) => line.length > 0);
	const modules = rows.map((row) => Array.from({ length: row.length / 2 }, (_, i) => row[i * 2] === '#'));
	const size = modules.length * MODULE_PIXELS;
	const data = new Uint8ClampedArray(size * size * 4).fill(255);
	modules.forEach((row, y) =>
		row.forEach((dark, x) => {
			if (!dark) return;
			for (let dy = 0; dy < MODULE_PIXELS; dy++)
				for (let dx = 0; dx < MODULE_PIXELS; dx++) {
					const at = ((y * MODULE_PIXELS + dy) * size + x * MODULE_PIXELS + dx) * 4;
					data.fill(0, at, at + 3);
				}
		})
	);
	return { width: size, height: size, data };
}

const wasmFile = createRequire(import.meta.url).resolve('zxing-wasm/reader/zxing_reader.wasm');
let decoder: QrDecoder;

beforeAll(async () => {
	// Under Node the module comes from the file itself; the app's own setting is checked below.
	const binary = readFileSync(wasmFile);
	decoder = await createZxingDecoder({
		...bundledModule('file:///nowhere/zxing_reader.wasm'),
		wasmBinary: binary.buffer.slice(binary.byteOffset, binary.byteOffset + binary.byteLength)
	});
}, 60_000);

describe('the QR decoder', () => {
	it.each([
		['an https address', 'https://pairings.example/event/42?round=3'],
		['plain text', 'Table 12 / ピカチュウ'],
		['an address in capitals', 'HTTPS://P.EXAMPLE/R1']
	])('reads %s', async (_name, text) => {
		expect(await decoder.decode(qrPicture(text))).toBe(text);
	});

	it('finds nothing in a blank picture', async () => {
		const blank: Pixels = { width: 200, height: 200, data: new Uint8ClampedArray(200 * 200 * 4).fill(255) };
		expect(await decoder.decode(blank)).toBeNull();
	});

	it('reads a code seen through a mirror within one scan attempt', async () => {
		const picture = mirrored(qrPicture('https://mirror.example/'));
		const texts: string[] = [];
		let cameraOn = true;
		const scan = new QrScan({
			openCamera: async () => ({ grab: () => picture, stop: () => void (cameraOn = false) }),
			loadDecoder: async () => decoder,
			clock: new FakeClock()
		});
		await scan.start((text) => texts.push(text));
		await expect.poll(() => texts).toEqual(['https://mirror.example/']);
		expect(cameraOn).toBe(false);
	});

	it('takes the .wasm file from the bundle and leaves other files to the page', () => {
		const locate = bundledModule('quillet://localhost/_app/immutable/assets/zxing_reader.abc.wasm').locateFile!;
		expect(locate('zxing_reader.wasm', 'https://fastly.jsdelivr.net/npm/')).toBe(
			'quillet://localhost/_app/immutable/assets/zxing_reader.abc.wasm'
		);
		expect(locate('other.data', 'quillet://localhost/_app/')).toBe('quillet://localhost/_app/other.data');
	});
});
