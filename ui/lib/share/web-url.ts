/** Checks on addresses that leave the app. Parsing follows the WHATWG URL Standard. */

function parseAbsolute(text: string): URL | undefined {
	try {
		return new URL(text);
	} catch {
		return undefined;
	}
}

/** True when the text is an absolute https address; false for anything else. */
export function isHttpsUrl(text: string): boolean {
	return parseAbsolute(text)?.protocol === 'https:';
}

/** The absolute http or https address the text spells, or undefined (relative, other scheme, junk). */
export function absoluteWebUrl(text: string): string | undefined {
	const url = parseAbsolute(text);
	return url && (url.protocol === 'https:' || url.protocol === 'http:') ? url.href : undefined;
}
