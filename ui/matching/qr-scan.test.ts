import { describe, expect, it } from 'vitest';
import { FakeClock } from '$lib/testing/fakes';
import { ATTEMPT_GAP_MS, QrScan, type CameraFeed, type QrDecoder } from './qr-scan';
import { mirrored, scanSquare, type Pixels } from './scan-area';

/** A 2×1 picture: a black pixel on the left, a white one on the right. */
const PICTURE: Pixels = { width: 2, height: 1, data: new Uint8ClampedArray([0, 0, 0, 255, 255, 255, 255, 255]) };
const isMirrored = (image: Pixels) => image.data[0] === 255;

class StandInCamera implements CameraFeed {
	on = true;
	grabs = 0;
	picture: Pixels | null = PICTURE;
	grab() {
		this.grabs++;
		return this.picture;
	}
	stop() {
		this.on = false;
	}
}

/** Answers each decode with the next planned answer; a plan entry may be an answer for the mirrored look only. */
class StandInDecoder implements QrDecoder {
	seen: ('as-seen' | 'mirrored')[] = [];
	pending: (() => void)[] = [];
	answer: (image: Pixels) => string | null = () => null;
	hold = false;
	decode(image: Pixels) {
		this.seen.push(isMirrored(image) ? 'mirrored' : 'as-seen');
		const result = this.answer(image);
		if (!this.hold) return Promise.resolve(result);
		return new Promise<string | null>((resolve) => this.pending.push(() => resolve(result)));
	}
}

const flush = async () => {
	for (let i = 0; i < 10; i++) await Promise.resolve();
};

function setUp() {
	const clock = new FakeClock();
	const camera = new StandInCamera();
	const decoder = new StandInDecoder();
	let openCamera: () => Promise<CameraFeed> = async () => camera;
	let loadDecoder: () => Promise<QrDecoder> = async () => decoder;
	const scan = new QrScan({ openCamera: () => openCamera(), loadDecoder: () => loadDecoder(), clock });
	const texts: string[] = [];
	return {
		clock,
		camera,
		decoder,
		scan,
		texts,
		onText: (text: string) => texts.push(text),
		setOpenCamera: (f: typeof openCamera) => (openCamera = f),
		setLoadDecoder: (f: typeof loadDecoder) => (loadDecoder = f)
	};
}

describe('the scan controller', () => {
	it('tries the picture as seen, then mirrored, then waits 100 ms after the attempt ends', async () => {
		const { clock, decoder, scan, onText } = setUp();
		decoder.hold = true;
		await scan.start(onText);
		await flush();
		expect(decoder.seen).toEqual(['as-seen']);
		clock.advance(1000);
		expect(decoder.seen).toEqual(['as-seen']); // no attempt while one is under way
		decoder.pending.shift()!();
		await flush();
		expect(decoder.seen).toEqual(['as-seen', 'mirrored']);
		decoder.pending.shift()!();
		await flush();
		clock.advance(ATTEMPT_GAP_MS - 1);
		expect(decoder.seen).toHaveLength(2);
		clock.advance(1);
		expect(decoder.seen).toEqual(['as-seen', 'mirrored', 'as-seen']);
	});

	it('makes at most ten attempts a second', async () => {
		const { clock, camera, scan, onText } = setUp();
		await scan.start(onText);
		for (let i = 0; i < 100; i++) {
			await flush();
			clock.advance(10);
		}
		expect(camera.grabs).toBeLessThanOrEqual(11);
		expect(camera.grabs).toBeGreaterThanOrEqual(9);
	});

	it.each([
		['as seen', (image: Pixels) => (isMirrored(image) ? null : 'https://p.example/'), ['as-seen']],
		['only mirrored', (image: Pixels) => (isMirrored(image) ? 'https://p.example/' : null), ['as-seen', 'mirrored']]
	])('takes a code found %s, stops, and turns the camera off', async (_name, answer, looks) => {
		const { clock, camera, decoder, scan, texts, onText } = setUp();
		decoder.answer = answer;
		await scan.start(onText);
		await flush();
		expect(texts).toEqual(['https://p.example/']);
		expect(decoder.seen).toEqual(looks);
		expect(camera.on).toBe(false);
		clock.advance(1000);
		await flush();
		expect(decoder.seen).toEqual(looks);
		expect(clock.armed).toBe(0);
	});

	it('waits for a picture without decoding nothing', async () => {
		const { clock, camera, decoder, scan, onText } = setUp();
		camera.picture = null;
		await scan.start(onText);
		await flush();
		clock.advance(ATTEMPT_GAP_MS);
		await flush();
		expect(camera.grabs).toBe(2);
		expect(decoder.seen).toEqual([]);
	});

	it('treats a failing decode as nothing found', async () => {
		const { clock, decoder, scan, texts, onText } = setUp();
		decoder.decode = async () => {
			throw new Error('bad picture');
		};
		await scan.start(onText);
		await flush();
		clock.advance(ATTEMPT_GAP_MS);
		await flush();
		expect(texts).toEqual([]);
		expect(clock.armed).toBe(1);
	});

	it('starts no attempt after stop, and drops a text that an attempt under way finds', async () => {
		const { clock, camera, decoder, scan, texts, onText } = setUp();
		decoder.hold = true;
		decoder.answer = () => 'https://late.example/';
		await scan.start(onText);
		await flush();
		scan.stop();
		expect(camera.on).toBe(false);
		decoder.pending.shift()!();
		await flush();
		clock.advance(1000);
		await flush();
		expect(texts).toEqual([]);
		expect(decoder.seen).toEqual(['as-seen']);
		expect(clock.armed).toBe(0);
	});

	it.each([
		['the camera', 'camera'],
		['the decoder', 'decoder']
	])('rejects and leaves the camera off when %s fails to start', async (_name, failing) => {
		const { camera, scan, onText, setOpenCamera, setLoadDecoder, clock } = setUp();
		if (failing === 'camera') setOpenCamera(() => Promise.reject(new Error('OverconstrainedError')));
		else setLoadDecoder(() => Promise.reject(new Error('no wasm')));
		await expect(scan.start(onText)).rejects.toThrow();
		await flush();
		expect(camera.on).toBe(failing === 'camera');
		expect(clock.armed).toBe(0);
	});

	it('turns off a camera that opens after the scan was stopped', async () => {
		const { camera, scan, onText, setOpenCamera, clock } = setUp();
		let open: (feed: CameraFeed) => void = () => {};
		setOpenCamera(() => new Promise((resolve) => (open = resolve)));
		const started = scan.start(onText);
		scan.stop();
		open(camera);
		await started;
		await flush();
		expect(camera.on).toBe(false);
		expect(camera.grabs).toBe(0);
		expect(clock.armed).toBe(0);
	});

	it('ignores a camera that fails to stop', async () => {
		const { camera, scan, onText } = setUp();
		camera.stop = () => {
			throw new Error('already gone');
		};
		await scan.start(onText);
		expect(() => scan.stop()).not.toThrow();
	});
});

describe('the scan square', () => {
	it.each([
		// picture, box → square in picture pixels
		[{ width: 1280, height: 720 }, { width: 400, height: 400 }, { x: 415, y: 135, size: 450 }],
		[{ width: 640, height: 480 }, { width: 640, height: 480 }, { x: 195, y: 115, size: 250 }],
		[{ width: 640, height: 480 }, { width: 200, height: 200 }, { x: 80, y: 0, size: 480 }],
		[{ width: 320, height: 240 }, { width: 1280, height: 960 }, { x: 129, y: 89, size: 62 }]
	])('of a %o picture in a %o box is %o', (picture, box, square) => {
		expect(scanSquare(picture, box)).toEqual(square);
	});

	it('mirrors a picture left to right, row by row', () => {
		const image: Pixels = {
			width: 3,
			height: 2,
			data: new Uint8ClampedArray([1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 6, 6, 6, 6])
		};
		expect([...mirrored(image).data.filter((_, i) => i % 4 === 0)]).toEqual([3, 2, 1, 6, 5, 4]);
	});
});
