/**
 * What the store may hold under the timer's key, and the records the timer store could have
 * written: for the property tests of every reader of the stored timer.
 */
import fc from 'fast-check';
import { anyString, loose, recordText, storedUnder, trapKey } from '$lib/testing/loader-properties';
import { TIMER_STATE_KEY, serialiseTimerRecord, type TimerRecord } from './timer-record';
import { MAX_BASE_SECONDS, TIMER_NAMES, durationFor, isDisabled, type TimerState } from './timers';

/** The instant the stored records are read at. */
export const NOW = Date.UTC(2026, 8, 6, 9, 0, 0);
const HOUR = 3_600_000;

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
export const validTimerRecord: fc.Arbitrary<TimerRecord> = fc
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

/** What may be found under the timer's key, from records the timer store wrote to garbage. */
export const storedTimer = storedUnder(TIMER_STATE_KEY, recordText(shapedRecord, validTimerRecord.map(serialiseTimerRecord)));
