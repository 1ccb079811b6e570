import { describe, expect, it, vi } from 'vitest';
import { FakeClock } from '$lib/testing/fakes';
import { SharePanelModel, type SharePanelActions } from './share-panel.svelte';

function panel(overrides: Partial<SharePanelActions> = {}) {
	const clock = new FakeClock();
	const actions: SharePanelActions = {
		copy: vi.fn(async () => true),
		shareToTarget: vi.fn(async () => {}),
		canUseSystemShare: () => true,
		shareViaSystem: vi.fn(async () => true),
		showsServiceButtons: () => true,
		...overrides
	};
	return { clock, actions, model: new SharePanelModel({ clock, actions }) };
}

describe('the copy button', () => {
	it('shows its success for 2000 ms', async () => {
		const { clock, model } = panel();
		expect(model.copied).toBe(false);
		await model.copy('text');
		expect(model.copied).toBe(true);
		clock.advance(1999);
		expect(model.copied).toBe(true);
		clock.advance(1);
		expect(model.copied).toBe(false);
	});

	it('counts the time from the latest copy', async () => {
		const { clock, model } = panel();
		await model.copy('first');
		clock.advance(1500);
		await model.copy('second');
		clock.advance(1999);
		expect(model.copied).toBe(true);
		clock.advance(1);
		expect(model.copied).toBe(false);
		expect(clock.armed).toBe(0);
	});

	it('shows nothing when the write fails', async () => {
		const { clock, model } = panel({ copy: async () => false });
		await model.copy('text');
		expect(model.copied).toBe(false);
		expect(clock.armed).toBe(0);
	});

	it('leaves no timer behind when the panel goes', async () => {
		const { clock, model } = panel();
		await model.copy('text');
		model.dispose();
		expect(clock.armed).toBe(0);
	});

	it('arms nothing when a copy finishes after the panel has gone', async () => {
		let finish!: (ok: boolean) => void;
		const { clock, model } = panel({ copy: () => new Promise((resolve) => (finish = resolve)) });
		const copying = model.copy('text');
		model.dispose();
		finish(true);
		await copying;
		expect(clock.armed).toBe(0);
	});
});

describe('the system share button', () => {
	it.each([
		{ can: true, shared: true, after: true },
		{ can: true, shared: false, after: false },
		{ can: false, shared: false, after: false }
	])('offered $can, shared $shared → offered $after', async ({ can, shared, after }) => {
		const { model, actions } = panel({ canUseSystemShare: () => can, shareViaSystem: vi.fn(async () => shared) });
		expect(model.shareAvailable).toBe(can);
		await model.shareViaSystem('text');
		expect(actions.shareViaSystem).toHaveBeenCalledWith('text');
		expect(model.shareAvailable).toBe(after);
	});

	it('does not come back after a failure, even when a later share works', async () => {
		const outcomes = [false, true];
		const { model } = panel({ shareViaSystem: async () => outcomes.shift() ?? true });
		await model.shareViaSystem('a');
		await model.shareViaSystem('b');
		expect(model.shareAvailable).toBe(false);
	});
});
