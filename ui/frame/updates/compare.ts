/**
 * Dotted versions compared part by part as base-10 numbers; a missing or non-numeric part is 0,
 * so 2026.10.0 is newer than 2026.9.6 and 2026.9 equals 2026.9.0.
 */
export function isNewerVersion(offered: string | null | undefined, current: string): boolean {
	if (!offered) return false;
	const a = offered.split('.');
	const b = current.split('.');
	for (let i = 0; i < Math.max(a.length, b.length); i++) {
		const x = partValue(a[i]);
		const y = partValue(b[i]);
		if (x !== y) return x > y;
	}
	return false;
}

function partValue(part: string | undefined): number {
	if (part === undefined || !/^\d+$/.test(part)) return 0;
	return Number.parseInt(part, 10);
}
