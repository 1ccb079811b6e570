/** Below this width the narrow layout (header and tab bar) replaces the sidebar. */
export const WIDE_MIN_WIDTH = 768;
/** From this width on the sidebar is a column of the layout instead of an overlay. */
export const DOCKED_MIN_WIDTH = 1024;

/** How the frame is laid out at a window width: header and tab bar, a rail whose sidebar lies over the content, or a docked sidebar. */
export type FrameLayoutName = 'narrow' | 'overlay' | 'docked';

export function frameLayoutAt(width: number): FrameLayoutName {
	if (width < WIDE_MIN_WIDTH) return 'narrow';
	return width < DOCKED_MIN_WIDTH ? 'overlay' : 'docked';
}
