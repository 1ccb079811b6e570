import { MediaQuery } from 'svelte/reactivity';

/**
 * A window wide enough for two panes side by side: a large screen, or a tablet held landscape.
 * Stylesheets use the same query as the variant `wide:` (app.css).
 */
export const WIDE_WINDOW_QUERY = '(min-width: 1024px), (min-width: 768px) and (orientation: landscape)';

/** Whether the window is wide now; `current` follows the window as it changes. */
export function wideWindow(): MediaQuery {
	return new MediaQuery(WIDE_WINDOW_QUERY);
}
