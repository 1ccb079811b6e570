import { describe, expect, it } from 'vitest';
import { isInstant } from '$lib/clock';
import { readStoredJson } from '$lib/storage';
import { finite, loaderProperties, wholeWithin } from '$lib/testing/loader-properties';
import { MemoryStore } from '$lib/testing/fakes';
import { NOW, storedTimer, validTimerRecord } from './timer-record-arbitraries';
import { TIMER_STATE_KEY, repairTimerRecord, serialiseTimerRecord, type TimerRecord } from './timer-record';
import { MAX_BASE_SECONDS, TIMER_NAMES, durationFor, isDisabled } from './timers';

const loadTimer = (store: MemoryStore) => repairTimerRecord(readStoredJson(TIMER_STATE_KEY, store), NOW);

function checkTimerRecord(record: TimerRecord): void {
	expect(record.running).toBeTypeOf('boolean');
	expect(record.baseSeconds, 'baseSeconds').toSatisfy(wholeWithin(0, MAX_BASE_SECONDS));
	expect(record.round, 'round').toSatisfy(wholeWithin(1));
	expect(Object.keys(record.timers)).toEqual([...TIMER_NAMES]);
	for (const name of TIMER_NAMES) {
		const state = record.timers[name];
		expect(Object.keys(state)).toEqual(['startedAt', 'pausedRemaining']);
		if (isDisabled(name, record.baseSeconds)) expect(state, `${name} is disabled`).toEqual({ startedAt: null, pausedRemaining: null });
		if (state.startedAt !== null) {
			expect(state.startedAt, `${name} started`).toSatisfy(isInstant);
			expect(state.pausedRemaining, `${name} runs, so it keeps no paused time`).toBeNull();
		} else if (state.pausedRemaining !== null) {
			expect(state.pausedRemaining, `${name} paused`).toSatisfy(wholeWithin(0, durationFor(name, record.baseSeconds)));
		}
	}
	const counting = TIMER_NAMES.some((name) => record.timers[name].startedAt !== null);
	expect(record.running, 'running exactly while a timer counts').toBe(counting);
	expect(Object.getPrototypeOf(record.notified)).toBe(Object.prototype);
	for (const token of Object.values(record.notified)) expect(token).toSatisfy(finite);
	if (record.roundStartedAt !== null) expect(record.roundStartedAt, 'roundStartedAt').toSatisfy(isInstant);
}

describe('the stored timer record, whatever the store holds', () => {
	loaderProperties({
		load: loadTimer,
		save: (record, store) => store.setItem(TIMER_STATE_KEY, serialiseTimerRecord(record)),
		check: checkTimerRecord,
		stored: storedTimer,
		valid: validTimerRecord
	});

	it.each([
		{ name: 'a round stopped with a timer started in the future', startedAt: NOW + 120_000 },
		{ name: 'a round stopped with a timer started at the last instant a date holds', startedAt: 8.64e15 }
	])('$name loads that timer paused at no more than its duration', ({ startedAt }) => {
		const stored = { running: false, baseSeconds: 300, timers: { メインタイマー: { startedAt, pausedRemaining: null } } };
		const record = loadTimer(new MemoryStore({ [TIMER_STATE_KEY]: JSON.stringify(stored) }));
		expect(record.timers.メインタイマー).toEqual({ startedAt: null, pausedRemaining: 300 });
		checkTimerRecord(record);
	});

	it('takes a start no date can hold for no start', () => {
		const stored = { running: true, timers: { メインタイマー: { startedAt: 1e300, pausedRemaining: null } }, roundStartedAt: -1e16 };
		const record = loadTimer(new MemoryStore({ [TIMER_STATE_KEY]: JSON.stringify(stored) }));
		expect([record.running, record.timers.メインタイマー.startedAt, record.roundStartedAt]).toEqual([false, null, null]);
	});
});
