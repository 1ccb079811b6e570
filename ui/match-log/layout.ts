/**
 * A wide window (see $lib/wide-window) puts the control panel and the summary side by side;
 * below it the summary follows the panel and the name fields take at most this many characters.
 */
export const NARROW_NAME_LIMIT = 30;

/**
 * The theme's colours of the two players: red warning for the first, primary for the second.
 * As text they are deepened in the light theme and lightened in the dark one, or small labels
 * on cards would fall below a readable contrast.
 */
export const PLAYER_TEXT = [
	'text-[color-mix(in_oklab,var(--destructive)_76%,black)] dark:text-[color-mix(in_oklab,var(--destructive)_55%,white)]',
	'text-[color-mix(in_oklab,var(--primary)_80%,black)] dark:text-[color-mix(in_oklab,var(--primary)_50%,white)]'
] as const;
export const PLAYER_BANNER = ['bg-destructive-solid text-white', 'bg-primary-solid text-primary-foreground'] as const;
