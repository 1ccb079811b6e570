/**
 * Arrow keys on a tab list: Left and Right move to the neighbouring tab, round the ends, so with
 * two tabs either key selects the other one. Undefined for every other key, which the tab list
 * then leaves to the browser.
 */
export function tabForKey<T>(tabs: readonly T[], current: T, key: string): T | undefined {
	const step = key === 'ArrowRight' ? 1 : key === 'ArrowLeft' ? -1 : 0;
	const at = tabs.indexOf(current);
	if (step === 0 || at < 0) return undefined;
	return tabs[(at + step + tabs.length) % tabs.length];
}
