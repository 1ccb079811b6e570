/**
 * Tells the desktop shell the page's theme, which it keeps for the next start: the window's first
 * frame is then painted in the page's own colour instead of flashing light before a dark page.
 */
import { invokeNative, isDesktopShell } from '$lib/platform';
import type { Theme } from '$lib/theme';

export type ThemeCommand = (key: 'plugin:window|set_page_theme', args: { theme: Theme }) => Promise<unknown>;

export function tellShellTheme(
	theme: Theme,
	desktop: boolean = isDesktopShell(),
	invoke: ThemeCommand = (key, args) => invokeNative(key, args)
): void {
	if (!desktop) return;
	// Only the next start's first frame depends on it: a refusal is worth a note, nothing more.
	invoke('plugin:window|set_page_theme', { theme }).catch((error: unknown) => {
		console.warn('[theme] the shell did not take the theme', error);
	});
}
