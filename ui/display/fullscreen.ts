/**
 * Full screen for the hall display in a browser. The desktop program's shell handles F11, the
 * double click and Escape for its display window itself, so the page leaves them alone there.
 */
export function toggleDocumentFullscreen(page: Document = document): void {
	const done = page.fullscreenElement
		? page.exitFullscreen()
		: page.documentElement.requestFullscreen?.();
	// A refusal (no user gesture, a browser that does not allow it) leaves the window as it is.
	void done?.catch(() => {});
}
