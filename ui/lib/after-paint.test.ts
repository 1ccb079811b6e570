import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { afterNextPaint } from './after-paint';

describe('afterNextPaint', () => {
	let frames: FrameRequestCallback[] = [];
	const paintFrame = () => {
		const due = frames;
		frames = [];
		due.forEach((callback) => callback(0));
	};

	beforeEach(() => {
		vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
		frames = [];
		vi.stubGlobal('requestAnimationFrame', (callback: FrameRequestCallback) => frames.push(callback));
		vi.stubGlobal('cancelAnimationFrame', (id: number) => {
			frames[id - 1] = () => {};
		});
	});
	afterEach(() => {
		vi.useRealTimers();
		vi.unstubAllGlobals();
	});

	it('runs once, after the frame is painted and not within it', () => {
		const run = vi.fn();
		afterNextPaint(run);
		vi.advanceTimersByTime(10);
		expect(run).not.toHaveBeenCalled();
		paintFrame();
		expect(run).not.toHaveBeenCalled();
		vi.advanceTimersByTime(0);
		expect(run).toHaveBeenCalledTimes(1);
		vi.advanceTimersByTime(1000);
		expect(run).toHaveBeenCalledTimes(1);
	});

	it('runs after the fallback on a page that paints no frame, and not again when one comes', () => {
		const run = vi.fn();
		afterNextPaint(run, 250);
		vi.advanceTimersByTime(249);
		expect(run).not.toHaveBeenCalled();
		vi.advanceTimersByTime(1);
		expect(run).toHaveBeenCalledTimes(1);
		paintFrame();
		vi.advanceTimersByTime(1000);
		expect(run).toHaveBeenCalledTimes(1);
	});

	it.each([
		{ when: 'before the frame', paint: false },
		{ when: 'between the frame and the task after it', paint: true }
	])('runs nothing once cancelled $when', ({ paint }) => {
		const run = vi.fn();
		const cancel = afterNextPaint(run);
		if (paint) paintFrame();
		cancel();
		paintFrame();
		vi.advanceTimersByTime(1000);
		expect(run).not.toHaveBeenCalled();
	});
});
