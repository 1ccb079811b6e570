/**
 * The page's own note of when it became usable: the first frame that shows the stored round's
 * real figures. Whoever draws them first (the page's early script or the live UI) places it,
 * once, so that a benchmark or anyone else reads the moment from the page's timeline.
 */
export const USABLE_MARK = 'quillet:usable';

export function markUsable(timeline: Pick<Performance, 'mark' | 'getEntriesByName'> = performance): void {
	if (timeline.getEntriesByName(USABLE_MARK, 'mark').length === 0) timeline.mark(USABLE_MARK);
}
