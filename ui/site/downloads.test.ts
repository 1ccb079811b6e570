import { describe, expect, it } from 'vitest';
import { DEVICE_LABELS, TUTORIALS, arrangeTargets, fillTutorialText } from './downloads';

describe('download targets for a visitor', () => {
	it.each([
		{ os: 'android', primary: 'android', others: ['macos', 'windows', 'ios', 'linux'], device: 'Android' },
		{ os: 'macos', primary: 'macos', others: ['android', 'windows', 'ios', 'linux'], device: 'Mac' },
		{ os: 'windows', primary: 'windows', others: ['android', 'macos', 'ios', 'linux'], device: 'Windows' },
		{ os: 'ios', primary: 'ios', others: ['android', 'macos', 'windows', 'linux'], device: 'iPhone / iPad' },
		{ os: 'linux', primary: 'linux', others: ['android', 'macos', 'windows', 'ios'], device: 'Linux' },
		{ os: 'other', primary: undefined, others: ['android', 'macos', 'windows', 'ios', 'linux'], device: '不明' }
	] as const)('$os', ({ os, primary, others, device }) => {
		const arranged = arrangeTargets(os);
		expect(arranged.primary?.id).toBe(primary);
		expect(arranged.others.map((target) => target.id)).toEqual(others);
		expect(DEVICE_LABELS[os]).toBe(device);
	});
});

describe('tutorial texts', () => {
	it('fills every placeholder of a step, and leaves one without a value as it is', () => {
		const step = TUTORIALS.linux.steps[1] ?? '';
		const filled = fillTutorialText(step, { file: 'quillet_1.0.0_amd64.deb' });
		expect(filled).toContain('sudo apt install ./quillet_1.0.0_amd64.deb');
		expect(filled).not.toContain('{file}');
		expect(fillTutorialText(TUTORIALS.ios.steps[0] ?? '', {})).toContain('{app}');
	});
});
