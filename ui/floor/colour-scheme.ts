/**
 * The floor page wears the phone browser's light or dark scheme and follows it when it changes;
 * the page has no theme setting of its own and stores nothing.
 */
import type { Cancel } from '$lib/clock';

export function followColourScheme(root: HTMLElement = document.documentElement): Cancel {
	if (typeof matchMedia !== 'function') return () => {};
	const dark = matchMedia('(prefers-color-scheme: dark)');
	const apply = () => root.classList.toggle('dark', dark.matches);
	apply();
	dark.addEventListener('change', apply);
	return () => dark.removeEventListener('change', apply);
}
