// A lone surrogate would make encodeURIComponent throw; it becomes U+FFFD instead.
const LONE_SURROGATE = /[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/g;

/**
 * The text as a URI component: UTF-8, with everything but A-Z a-z 0-9 - _ . ! ~ * ' ( )
 * percent-encoded, so a line break becomes %0A and an ampersand %26. Never throws.
 */
export function encodeComponent(text: string): string {
	return encodeURIComponent(text.replace(LONE_SURROGATE, '\uFFFD'));
}
