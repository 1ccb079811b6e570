import type { Cancel } from './clock';

/**
 * Runs `callback` once, just after the next frame has been painted: a frame callback runs before
 * the paint, and a task queued from it runs after. A page that paints no frame (hidden or
 * minimised) runs it after `fallbackMs` instead. Returns the cancel.
 */
export function afterNextPaint(callback: () => void, fallbackMs = 250): Cancel {
	let pending = true;
	let afterFrame: ReturnType<typeof setTimeout> | undefined;
	const cancel = () => {
		pending = false;
		cancelAnimationFrame(frame);
		clearTimeout(afterFrame);
		clearTimeout(fallback);
	};
	const run = () => {
		if (!pending) return;
		cancel();
		callback();
	};
	const frame = requestAnimationFrame(() => {
		afterFrame = setTimeout(run);
	});
	const fallback = setTimeout(run, fallbackMs);
	return cancel;
}
