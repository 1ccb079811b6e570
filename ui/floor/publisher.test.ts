import { afterEach, describe, expect, it, vi } from 'vitest';
import { FakeClock, MemoryStore } from '$lib/testing/fakes';
import { settle } from 'ui/timer/alert-fixtures';
import { TimerStore } from 'ui/timer/timer-store.svelte';
import type { BreakEntry } from 'ui/breaks/break-record';
import { FloorPublisher, LOOK_MS } from './publisher';
import type { FloorSnapshot } from './snapshot';

/** The main window's timer and rota, and a server whose answers the test releases. */
function world() {
	const clock = new FakeClock();
	const timer = new TimerStore({ clock, store: new MemoryStore() });
	let rota: BreakEntry[] = [];
	const sent: FloorSnapshot[] = [];
	const answers: { resolve: () => void; reject: (error: Error) => void }[] = [];
	let answerAtOnce = true;
	const publisher = new FloorPublisher({
		clock,
		read: () => ({ hall: { record: timer.snapshot(), secondsBefore: 60, called: [...timer.calledRounds], tablesOf: () => [] }, rota }),
		watch: (changed) => timer.subscribe(changed),
		publish: (snapshot) => {
			sent.push(snapshot);
			return answerAtOnce ? Promise.resolve(null) : new Promise<void>((resolve, reject) => answers.push({ resolve, reject }));
		}
	});
	return {
		clock,
		timer,
		publisher,
		sent,
		answers,
		setRota: (entries: BreakEntry[]) => (rota = entries),
		holdAnswers: () => (answerAtOnce = false)
	};
}

/** Moves the clock and lets answered publishes settle. */
async function advance(w: ReturnType<typeof world>, ms: number) {
	w.clock.advance(ms);
	await settle();
}

afterEach(() => vi.restoreAllMocks());

describe('publishing the floor snapshot', () => {
	it('publishes at once, then only when something shown changes', async () => {
		const w = world();
		w.publisher.start();
		expect(w.sent).toHaveLength(1);
		await advance(w, 10_000);
		expect(w.sent).toHaveLength(1);

		// Announced by the timer store: out as soon as the task is done, a burst as one snapshot.
		w.timer.round = 4;
		w.timer.start();
		w.timer.stop();
		expect(w.sent).toHaveLength(1);
		await settle();
		expect(w.sent.map((s) => s.round)).toEqual([1, 4]);

		// The rota is written without a word: the next look finds it.
		w.setRota([{ name: '鈴木', round: 4 }]);
		await advance(w, LOOK_MS);
		expect(w.sent).toHaveLength(3);
		expect(w.sent[2]!.breaks).toEqual([{ name: '鈴木' }]);
		await advance(w, 10_000);
		expect(w.sent).toHaveLength(3);
	});

	it('keeps one publish under way and sends the latest state after it', async () => {
		const w = world();
		w.holdAnswers();
		w.publisher.start();
		w.timer.round = 2;
		await settle();
		w.timer.round = 3;
		await advance(w, LOOK_MS * 4);
		expect(w.sent).toHaveLength(1);

		w.answers.shift()!.resolve();
		await settle();
		expect(w.sent.map((s) => s.round)).toEqual([1, 3]);
	});

	it('tries a refused snapshot again at the next look and reports a run of failures once', async () => {
		const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
		const w = world();
		w.holdAnswers();
		w.publisher.start();
		for (let i = 0; i < 3; i++) {
			w.answers.shift()!.reject(new Error('floor sharing is off'));
			await advance(w, LOOK_MS);
		}
		expect(w.sent).toHaveLength(4);
		expect(errors).toHaveBeenCalledTimes(1);
		w.answers.shift()!.resolve();
		await advance(w, LOOK_MS * 4);
		expect(w.sent).toHaveLength(4);
	});

	it('sends nothing once stopped, and publishes at once when started again', async () => {
		const w = world();
		w.holdAnswers();
		w.publisher.start();
		w.publisher.stop();
		// The stopped session's answer comes late: it must not count as sent to the next one.
		w.answers.shift()!.resolve();
		w.timer.round = 5;
		await advance(w, 10_000);
		expect(w.sent).toHaveLength(1);
		expect(w.clock.armed).toBe(0);

		w.publisher.start();
		expect(w.sent.map((s) => s.round)).toEqual([1, 5]);
		w.publisher.stop();
		w.publisher.start();
		expect(w.sent).toHaveLength(3);
	});
});
