import { describe, expect, it } from 'vitest';
import { MemoryStore } from '$lib/testing/fakes';
import { DialAnnouncer } from './dial-announcer';
import { clampField, fieldsFromLimit, limitFromFields } from './limit-editor';
import { bannerDismissed, bannerShown, dismissBanner } from './notification-banner';
import { roundStartText } from './round-start-text';

describe('the limit fields', () => {
	it.each([
		{ minutes: '120', seconds: '75', limit: 90 * 60 + 59 },
		{ minutes: '90', seconds: '59', limit: 5459 },
		{ minutes: '', seconds: '30', limit: 30 },
		{ minutes: 'abc', seconds: ' 7 ', limit: 7 },
		{ minutes: '-3', seconds: '-1', limit: 0 },
		{ minutes: '8', seconds: '0', limit: 480 },
		{ minutes: '２', seconds: '0', limit: 0 }
	])('$minutes : $seconds asks for $limit s', ({ minutes, seconds, limit }) => {
		expect(limitFromFields(minutes, seconds)).toBe(limit);
	});

	it.each([
		{ base: 1500, fields: { minutes: 25, seconds: 0 } },
		{ base: 5400, fields: { minutes: 90, seconds: 0 } },
		{ base: 601, fields: { minutes: 10, seconds: 1 } },
		{ base: 0, fields: { minutes: 0, seconds: 0 } }
	])('a limit of $base s opens as $fields.minutes:$fields.seconds', ({ base, fields }) => {
		expect(fieldsFromLimit(base)).toEqual(fields);
	});

	it('clamps a field as it is typed', () => {
		expect([clampField('120', 90), clampField('75', 59), clampField(null, 59), clampField(12.7, 59)]).toEqual([90, 59, 0, 12]);
	});
});

describe('the round start text', () => {
	it('is the round, the local start time and スタート', () => {
		const nineOhFive = new Date(2026, 8, 6, 9, 5, 42).getTime();
		expect(roundStartText(3, nineOhFive)).toBe('R3 09:05 スタート');
		expect(roundStartText(12, new Date(2026, 8, 6, 23, 59).getTime())).toBe('R12 23:59 スタート');
	});
});

describe('dial announcements', () => {
	const reading = (value: number, warning = false, finished = false) => ({ value, warning, finished });

	it('announces the warning and the end once each, and again after a reset', () => {
		const dial = new DialAnnouncer();
		const said = [
			reading(1500),
			reading(31),
			reading(30, true),
			reading(29, true),
			reading(0, false, true),
			reading(0, false, true),
			reading(1500),
			reading(30, true)
		].map((r) => dial.update(r, 1500));
		expect(said).toEqual([
			null,
			null,
			'タイマーの残り時間がわずかです',
			null,
			'タイマーが終了しました',
			null,
			null,
			'タイマーの残り時間がわずかです'
		]);
	});

	it('uses the label, and says nothing about a state the dial was opened in', () => {
		const dial = new DialAnnouncer();
		expect(dial.update(reading(0, false, true), 300, '残り5分')).toBeNull();
		expect(dial.update(reading(0, false, true), 300, '残り5分')).toBeNull();
		expect(dial.update(reading(300), 300, '残り5分')).toBeNull();
		expect(dial.update(reading(0, false, true), 300, '残り5分')).toBe('残り5分が終了しました');
	});
});

describe('the notification prompt banner', () => {
	it.each([
		{ permission: 'default', enabled: true, dismissed: false, shown: true },
		{ permission: 'default', enabled: true, dismissed: true, shown: false },
		{ permission: 'default', enabled: false, dismissed: false, shown: false },
		{ permission: 'granted', enabled: true, dismissed: false, shown: false },
		{ permission: 'denied', enabled: false, dismissed: false, shown: false }
	] as const)('$permission, enabled $enabled, dismissed $dismissed → $shown', ({ permission, enabled, dismissed, shown }) => {
		expect(bannerShown(permission, enabled, dismissed)).toBe(shown);
	});

	it('stays dismissed for the run, and a failing store does not break it', () => {
		const session = new MemoryStore();
		expect(bannerDismissed(session)).toBe(false);
		dismissBanner(session);
		expect(session.values.get('notif-banner-dismissed')).toBe('1');
		expect(bannerDismissed(session)).toBe(true);
		session.failing = true;
		expect(() => dismissBanner(session)).not.toThrow();
		expect(bannerDismissed(session)).toBe(false);
	});
});
