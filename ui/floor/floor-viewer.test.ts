import { describe, expect, it } from 'vitest';
import type { Clock } from '$lib/clock';
import { FakeClock, MemoryStore } from '$lib/testing/fakes';
import { settle } from 'ui/timer/alert-fixtures';
import { TimerStore } from 'ui/timer/timer-store.svelte';
import { ClockOffset, OFFSET_WINDOW_MS } from './clock-offset';
import { FloorViewer, RETRY_MS, SILENCE_MS, WATCH_MS, type FloorLink, type LiveEvent, type LiveHandlers } from './floor-viewer.svelte';
import { buildSnapshot, type FloorSnapshot } from './snapshot';

/** One way across the venue's network. */
const TRIP_MS = 40;

/**
 * The laptop (its clock is the test's clock) with its timer and floor server, and the phones that
 * open the page, each with a clock of its own `skew` ms off the laptop's.
 */
function venue() {
	const clock = new FakeClock();
	const timer = new TimerStore({ clock, store: new MemoryStore() });
	const hall = () => ({ record: timer.snapshot(), secondsBefore: 60, called: [...timer.calledRounds], tablesOf: () => [] });
	let snapshot: FloorSnapshot | null = null;
	const server = {
		/** 'ok', 'forbidden' (an ended session's token), or 'down' (no network). */
		answering: 'ok' as 'ok' | 'forbidden' | 'down',
		streams: new Set<LiveHandlers>(),
		fetches: [] as ((stamped: number) => void)[],
		publish() {
			snapshot = buildSnapshot({ hall: hall(), rota: [] }, clock.now());
			server.push('snapshot', { serverNow: clock.now(), snapshot });
		},
		/** Sends an event to every open stream, which arrives one trip later. */
		push(name: LiveEvent, data: object) {
			clock.advance(TRIP_MS);
			for (const stream of [...server.streams]) stream.event(name, JSON.stringify(data));
		},
		/** Answers the waiting snapshot requests, each stamped halfway through its round trip. */
		async answerFetches() {
			const waiting = server.fetches.splice(0);
			clock.advance(TRIP_MS);
			const stamped = clock.now();
			clock.advance(TRIP_MS);
			for (const answer of waiting) answer(stamped);
			await settle();
		}
	};
	const phone = (skew: number) => {
		const own: Clock = { now: () => clock.now() + skew, after: (ms, run) => clock.after(ms, run), every: (ms, run) => clock.every(ms, run) };
		const link: FloorLink = {
			fetchSnapshot: () =>
				new Promise((resolve, reject) => {
					server.fetches.push((stamped) => {
						if (server.answering === 'down') reject(new TypeError('Load failed'));
						else if (server.answering === 'forbidden') resolve({ status: 403, body: null });
						else resolve({ status: 200, body: { serverNow: stamped, snapshot } });
					});
				}),
			openLive: (handlers) => {
				if (server.answering !== 'ok') {
					clock.after(TRIP_MS, () => handlers.error());
					return () => {};
				}
				server.streams.add(handlers);
				return () => void server.streams.delete(handlers);
			}
		};
		return new FloorViewer(own, link);
	};
	return { clock, timer, server, phone, publish: () => server.publish() };
}

/** A phone's view of the main timer's remaining or overtime seconds. */
const mainValue = (viewer: FloorViewer) => {
	const main = viewer.reading()!.main.reading;
	return main.finished ? -main.overtime : main.value;
};

describe('the clock offset between phone and laptop', () => {
	it.each([
		{ name: 'a round trip: the middle of its bounds', samples: [['trip', 50_000, 1_000, 1_200]], want: 48_900 },
		{ name: 'a message that proves the offset larger raises it', samples: [['trip', 50_000, 1_000, 1_200], ['message', 52_000, 3_050]], want: 48_950 },
		{ name: 'a message that came slowly changes nothing', samples: [['trip', 50_000, 1_000, 1_200], ['message', 52_000, 3_500]], want: 48_900 },
		{ name: 'messages alone: the tightest of their bounds', samples: [['message', 10_000, 1_030], ['message', 12_000, 3_010], ['message', 14_000, 5_090]], want: 8_990 },
		{ name: 'a phone clock set back starts afresh', samples: [['trip', 50_000, 1_000, 1_200], ['message', 52_000, -600_000]], want: 652_000 },
		{ name: 'a laptop clock set forward starts afresh', samples: [['trip', 50_000, 1_000, 1_200], ['message', 3_652_000, 3_010]], want: 3_648_990 },
		{
			name: 'a round trip older than the window no longer counts',
			samples: [['trip', 50_000, 1_000, 1_200], ['message', 50_100 + OFFSET_WINDOW_MS, 1_250 + OFFSET_WINDOW_MS]],
			want: 48_850
		}
	] as { name: string; samples: [string, number, number, number?][]; want: number }[])('$name', ({ samples, want }) => {
		const offset = new ClockOffset();
		for (const [kind, serverNow, a, b] of samples) {
			if (kind === 'trip') offset.roundTrip(serverNow, a, b!);
			else offset.message(serverNow, a);
		}
		expect(offset.value).toBe(want);
	});
});

describe('the floor page on a phone', () => {
	it('shows the laptop’s seconds on phones whose clocks are minutes off, and counts on between messages', async () => {
		const v = venue();
		v.timer.round = 3;
		v.timer.start();
		v.clock.advance(30_500);
		v.publish();
		const phones = [v.phone(-180_000), v.phone(47_321)];
		for (const viewer of phones) viewer.start();
		await v.server.answerFetches();
		expect(phones.map((viewer) => viewer.status)).toEqual(['connecting', 'connecting']);
		v.server.push('ping', { serverNow: v.clock.now() });
		expect(phones.map((viewer) => viewer.status)).toEqual(['live', 'live']);

		// The laptop's own figure at each instant; no message comes in between but the pings.
		const laptop = () => v.timer.getMainRemaining(v.clock.now());
		for (let step = 0; step < 40; step++) {
			v.clock.advance(997);
			if (step % 2 === 0) v.server.push('ping', { serverNow: v.clock.now() });
			const intoSecond = (v.clock.now() - v.timer.timers['メインタイマー'].startedAt!) % 1000;
			const shown = phones.map(mainValue);
			// Within a trip of a second's change a phone may still show the second before.
			if (intoSecond > TRIP_MS && intoSecond < 1000 - TRIP_MS) expect(shown, `at ${step}`).toEqual([laptop(), laptop()]);
			else for (const value of shown) expect(Math.abs(value - laptop())).toBeLessThanOrEqual(1);
		}
		expect(phones[0]!.reading()!.round).toBe(3);
	});

	it('takes every published change, and a laptop that has published nothing yet', async () => {
		const v = venue();
		const viewer = v.phone(0);
		viewer.start();
		await v.server.answerFetches();
		expect(viewer.reading()).toBeNull();
		v.timer.start();
		v.publish();
		expect(viewer.snapshot?.timers[0]?.running).toBe(true);
		v.timer.stop();
		v.timer.round = 2;
		v.publish();
		expect(viewer.reading()?.round).toBe(2);
		expect(viewer.snapshot?.timers[0]?.running).toBe(false);
		// Nonsense on the stream changes nothing.
		for (const stream of v.server.streams) stream.event('snapshot', '{"serverNow": "soon"');
		expect(viewer.reading()?.round).toBe(2);
	});

	it('says it reconnects when the laptop falls silent, keeps counting, and catches up when it is back', async () => {
		const v = venue();
		v.timer.start();
		v.publish();
		const viewer = v.phone(5_000);
		viewer.start();
		await v.server.answerFetches();
		v.server.push('ping', { serverNow: v.clock.now() });
		const before = mainValue(viewer);

		// The network drops: no pings, and every request fails.
		v.server.answering = 'down';
		v.server.streams.clear();
		v.clock.advance(SILENCE_MS - 100);
		expect(viewer.status).toBe('live');
		v.clock.advance(WATCH_MS + 100);
		expect(viewer.status).toBe('reconnecting');
		v.clock.advance(RETRY_MS);
		await v.server.answerFetches();
		v.clock.advance(RETRY_MS * 3);
		await v.server.answerFetches();
		expect(viewer.status).toBe('reconnecting');
		expect(mainValue(viewer)).toBeLessThan(before - 8);

		// Back, and the round was stopped meanwhile: the next try fetches where it stands.
		v.timer.stop();
		v.timer.round = 6;
		v.server.answering = 'ok';
		v.publish();
		v.clock.advance(RETRY_MS);
		await v.server.answerFetches();
		expect(viewer.reading()?.round).toBe(6);
		v.server.push('ping', { serverNow: v.clock.now() });
		expect(viewer.status).toBe('live');
	});

	it.each([
		{ name: 'the server ends the session', end: (v: ReturnType<typeof venue>) => v.server.push('end', {}) },
		{
			name: 'the stream fails and the token is refused (the session was stopped and started again)',
			end: async (v: ReturnType<typeof venue>) => {
				v.server.answering = 'forbidden';
				for (const stream of [...v.server.streams]) stream.error();
				v.server.streams.clear();
				v.clock.advance(RETRY_MS);
				await v.server.answerFetches();
			}
		}
	])('ends and stops counting when $name', async ({ end }) => {
		const v = venue();
		v.timer.start();
		v.publish();
		const viewer = v.phone(0);
		const stop = viewer.start();
		await v.server.answerFetches();
		v.server.push('ping', { serverNow: v.clock.now() });
		await end(v);
		expect(viewer.status).toBe('ended');
		const shown = mainValue(viewer);
		v.clock.advance(60_000);
		expect(mainValue(viewer)).toBe(shown);
		expect(v.server.streams.size).toBe(0);
		expect(v.clock.armed).toBe(0);
		stop();
	});

	it('ends at once, with nothing shown, on an address whose token is refused', async () => {
		const v = venue();
		v.timer.start();
		v.publish();
		v.server.answering = 'forbidden';
		const viewer = v.phone(0);
		viewer.start();
		await v.server.answerFetches();
		expect(viewer.status).toBe('ended');
		expect(viewer.reading()).toBeNull();
		expect(v.clock.armed).toBe(0);
	});
});
