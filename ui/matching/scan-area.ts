/** Where in the camera picture a decode attempt looks, and the mirrored second look. */

/** Side of the scanned square, in display pixels. */
export const SCAN_SQUARE = 250;

export interface Pixels {
	readonly width: number;
	readonly height: number;
	readonly data: Uint8ClampedArray;
}

export interface Square {
	x: number;
	y: number;
	size: number;
}

/**
 * The centred square of `SCAN_SQUARE` display pixels, in the picture's own pixels, for a picture
 * drawn centred to cover its box (object-fit: cover). A box smaller than the square gives the
 * largest centred square it shows.
 */
export function scanSquare(picture: { width: number; height: number }, box: { width: number; height: number }): Square {
	const scale = Math.max(box.width / picture.width, box.height / picture.height);
	const onScreen = Math.min(SCAN_SQUARE, box.width, box.height);
	const size = Math.max(1, Math.floor(Math.min(onScreen / scale, picture.width, picture.height)));
	return {
		x: Math.floor((picture.width - size) / 2),
		y: Math.floor((picture.height - size) / 2),
		size
	};
}

/** The picture flipped left to right, as a code seen through a mirror or a front camera. */
export function mirrored(image: Pixels): Pixels {
	const { width, height, data } = image;
	const flipped = new Uint8ClampedArray(data.length);
	for (let y = 0; y < height; y++) {
		const row = y * width * 4;
		for (let x = 0; x < width; x++) {
			const from = row + x * 4;
			const to = row + (width - 1 - x) * 4;
			flipped[to] = data[from]!;
			flipped[to + 1] = data[from + 1]!;
			flipped[to + 2] = data[from + 2]!;
			flipped[to + 3] = data[from + 3]!;
		}
	}
	return { width, height, data: flipped };
}
