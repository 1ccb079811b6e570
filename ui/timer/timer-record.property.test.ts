import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { isInstant } from '$lib/clock';
import { readStoredJson } from '$lib/storage';
import {
	anyString,
	finite,
	loaderProperties,
	loose,
	recordText,
	storedUnder,
	trapKey,
	wholeWithin
} from '$lib/testing/loader-properties';
import { FakeClock, MemoryStore } from '$lib/testing/fakes';
import { loadHallSource, readHall } from 'ui/display/hall-reading';
import { TimerStore } from './timer-store.svelte';
import { TIMER_STATE_KEY, repairTimerRecord, serialiseTimerRecord, type TimerRecord } from './timer-record';
import { MAX_BASE_SECONDS, TIMER_NAMES, durationFor, isDisabled, type TimerState } from './timers';

const NOW = Date.UTC(2026, 8, 6, 9, 0, 0);
const HOUR = 3_600_000;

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

const instant = fc.integer({ min: NOW - 4 * HOUR, max: NOW + HOUR });
const markKey = fc
	.tuple(fc.constantFrom(...TIMER_NAMES, '卓12'), fc.constantFrom('warning', 'expire'))
	.map(([name, kind]) => `${name}:${kind}`);

const looseState = loose(
	fc.record(
		{
			startedAt: loose(fc.constant(null), instant, fc.integer({ min: NOW + HOUR, max: NOW + 1000 * HOUR }), fc.constantFrom(8.64e15, -8.64e15, 8.64e15 + 1)),
			pausedRemaining: loose(fc.constant(null), fc.integer({ min: -10, max: 6000 }), fc.double({ min: -10, max: 6000 }))
		},
		{ requiredKeys: [] }
	)
);

const shapedRecord = fc.record(
	{
		running: loose(fc.boolean()),
		baseSeconds: loose(fc.integer({ min: -100, max: 6000 }), fc.double({ min: -1e4, max: 1e4 })),
		round: loose(fc.integer({ min: -5, max: 200 }), fc.double({ min: -10, max: 1e6 })),
		timers: loose(fc.dictionary(fc.oneof(fc.constantFrom(...TIMER_NAMES), anyString), looseState, { maxKeys: 6 })),
		notified: loose(fc.dictionary(fc.oneof(markKey, trapKey, anyString), loose(instant, fc.constant(0)), { maxKeys: 5 })),
		roundStartedAt: loose(fc.constant(null), instant)
	},
	{ requiredKeys: [] }
);

/** A record the timer store could have written: disabled timers idle, running exactly while one counts. */
const validTimerRecord: fc.Arbitrary<TimerRecord> = fc
	.record({
		baseSeconds: fc.oneof(fc.integer({ min: 0, max: MAX_BASE_SECONDS }), fc.constantFrom(180, 181, 600, 601, 1500)),
		round: fc.integer({ min: 1, max: 999 }),
		states: fc.array(
			fc.oneof(
				fc.constant<'idle'>('idle'),
				instant.map((startedAt) => ({ startedAt })),
				fc.nat().map((seconds) => ({ seconds }))
			),
			{ minLength: TIMER_NAMES.length, maxLength: TIMER_NAMES.length }
		),
		notified: fc.dictionary(markKey, fc.oneof(instant, fc.constant(0)), { maxKeys: 4 }),
		roundStartedAt: fc.option(instant, { nil: null })
	})
	.map(({ baseSeconds, round, states, notified, roundStartedAt }) => {
		const timers = Object.fromEntries(
			TIMER_NAMES.map((name, index): [string, TimerState] => {
				const state = states[index]!;
				if (state === 'idle' || isDisabled(name, baseSeconds)) return [name, { startedAt: null, pausedRemaining: null }];
				if ('startedAt' in state) return [name, { startedAt: state.startedAt, pausedRemaining: null }];
				return [name, { startedAt: null, pausedRemaining: state.seconds % (durationFor(name, baseSeconds) + 1) }];
			})
		) as TimerRecord['timers'];
		const running = TIMER_NAMES.some((name) => timers[name].startedAt !== null);
		return { running, baseSeconds, round, timers, notified, roundStartedAt };
	});

const storedTimer = storedUnder(TIMER_STATE_KEY, recordText(shapedRecord, validTimerRecord.map(serialiseTimerRecord)));

describe('the stored timer record, whatever the store holds', () => {
	loaderProperties({
		load: loadTimer,
		save: (record, store) => store.setItem(TIMER_STATE_KEY, serialiseTimerRecord(record)),
		check: checkTimerRecord,
		stored: storedTimer,
		valid: validTimerRecord
	});

	it('opens the timer page and the hall display on the same record from anything stored', () => {
		fc.assert(
			fc.property(storedTimer, (stored) => {
				const store = new MemoryStore(stored);
				const timer = new TimerStore({ clock: new FakeClock(NOW), store });
				const source = loadHallSource(store, NOW);
				expect(source.record).toEqual(timer.snapshot());
				const hall = readHall(source, NOW);
				expect([hall.round, hall.running]).toEqual([timer.round, timer.running]);
			})
		);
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
