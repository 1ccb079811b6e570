/**
 * Publishes the floor snapshot while sharing: at once when it starts, and whenever what it shows
 * changes. The timer store and the notification settings say when they change; the ruling log
 * and the break rota are written by other pages without a word, so the publisher also looks
 * every `LOOK_MS`. The changes one task makes (a reset changes the round and every timer) go out
 * as one snapshot as soon as that task is done, before the page draws; only one publish is under
 * way at a time, and a snapshot that shows the same as the last one sent is not sent again.
 */
import type { Cancel, Clock } from '$lib/clock';
import { buildSnapshot, sameContent, type FloorSnapshot, type FloorSource } from './snapshot';

/** How often the publisher looks for changes nobody announces; well inside the second a phone may lag. */
export const LOOK_MS = 250;

export interface FloorPublisherOptions {
	clock: Clock;
	/** What the main window holds now. */
	read: () => FloorSource;
	/** Calls `changed` after every announced change; returns the stop. */
	watch: (changed: () => void) => Cancel;
	/** Hands a snapshot to the server; rejects when it was not taken. */
	publish: (snapshot: FloorSnapshot) => Promise<unknown>;
}

export class FloorPublisher {
	readonly #options: FloorPublisherOptions;
	#stops: Cancel[] = [];
	#burstPending = false;
	#sent: FloorSnapshot | null = null;
	#inFlight = false;
	#again = false;
	#failing = false;
	/** Bumped by every start and stop, so an answer from an earlier session changes nothing. */
	#session = 0;

	constructor(options: FloorPublisherOptions) {
		this.#options = options;
	}

	get running(): boolean {
		return this.#stops.length > 0;
	}

	/** Starts (or starts over, for a new sharing session) and publishes at once. */
	start(): void {
		this.stop();
		const { clock, watch } = this.#options;
		this.#stops = [
			watch(() => this.#burst()),
			clock.every(LOOK_MS, () => this.#look())
		];
		this.#look();
	}

	stop(): void {
		for (const stop of this.#stops) stop();
		this.#stops = [];
		this.#sent = null;
		this.#inFlight = false;
		this.#again = false;
		this.#session += 1;
	}

	#burst(): void {
		if (this.#burstPending) return;
		this.#burstPending = true;
		queueMicrotask(() => {
			this.#burstPending = false;
			this.#look();
		});
	}

	#look(): void {
		if (!this.running) return;
		if (this.#inFlight) {
			this.#again = true;
			return;
		}
		const { clock, read, publish } = this.#options;
		const snapshot = buildSnapshot(read(), clock.now());
		if (this.#sent && sameContent(this.#sent, snapshot)) return;
		this.#inFlight = true;
		const session = this.#session;
		publish(snapshot).then(
			() => {
				if (session !== this.#session) return;
				this.#sent = snapshot;
				this.#failing = false;
				this.#settled();
			},
			(error: unknown) => {
				if (session !== this.#session) return;
				// The next look tries again; one line per run of failures is enough.
				if (!this.#failing) console.error('[floor] publish failed', error);
				this.#failing = true;
				this.#settled();
			}
		);
	}

	#settled(): void {
		this.#inFlight = false;
		if (!this.#again) return;
		this.#again = false;
		this.#look();
	}
}
