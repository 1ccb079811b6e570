/**
 * The QR code of a text as one SVG path: the encoder (a maintained package) makes the modules,
 * this only outlines the dark ones, a row's neighbours joined into one run.
 */
import { create } from 'qrcode';

/** Light modules around the code, as scanners expect. */
export const QUIET_ZONE = 4;

export interface QrDrawing {
	/** Width and height in modules, quiet zone included. */
	size: number;
	/** The dark modules, in module units. */
	path: string;
}

export function qrDrawing(text: string): QrDrawing {
	const { modules } = create(text, { errorCorrectionLevel: 'M' });
	const parts: string[] = [];
	for (let row = 0; row < modules.size; row++) {
		let runStart = -1;
		for (let column = 0; column <= modules.size; column++) {
			const dark = column < modules.size && modules.get(row, column);
			if (dark && runStart < 0) runStart = column;
			if (!dark && runStart >= 0) {
				const length = column - runStart;
				parts.push(`M${runStart + QUIET_ZONE} ${row + QUIET_ZONE}h${length}v1h-${length}z`);
				runStart = -1;
			}
		}
	}
	return { size: modules.size + QUIET_ZONE * 2, path: parts.join('') };
}
