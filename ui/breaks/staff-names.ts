/**
 * Staff names as typed: separated by commas, line breaks, tabs or runs of two or more blanks. A
 * single blank (also a full-width one) stays inside a name, so "山田 太郎" is one person.
 */
const SEPARATOR = /[,\n\t]|\s{2,}/;

/** The distinct names in order of first appearance, each trimmed. */
export function parseStaffNames(namesInput: string): string[] {
	const names: string[] = [];
	const seen = new Set<string>();
	for (const piece of namesInput.split(SEPARATOR)) {
		// trim() also removes the full-width space U+3000.
		const name = piece.trim();
		if (name === '' || seen.has(name)) continue;
		seen.add(name);
		names.push(name);
	}
	return names;
}
