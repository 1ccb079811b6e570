/**
 * The floor page on a phone: fetches the latest snapshot, then follows the server's live stream.
 * Between messages the page counts on its own clock, moved by the measured offset to the
 * laptop's. When nothing has been heard for `SILENCE_MS` (the server pings every 2 s) or the
 * stream fails, the page says so and keeps trying, fetching the snapshot again each time, so it
 * catches up as soon as the network is back. An `end` from the server, or a 403 (the sharing
 * session is over, or the address is an old one), ends the page: it stops counting for good.
 * Nothing is stored on the phone.
 */
import type { Cancel, Clock } from '$lib/clock';
import { isInstant } from '$lib/clock';
import { isObject } from '$lib/guards';
import { ClockOffset } from './clock-offset';
import { readFloor, type FloorReading } from './floor-reading';
import { readSnapshot, type FloorSnapshot } from './snapshot';

export const SILENCE_MS = 5000;
export const RETRY_MS = 2000;
/** How often the page checks that the stream still speaks. */
export const WATCH_MS = 1000;

export type FloorStatus = 'connecting' | 'live' | 'reconnecting' | 'ended';

export type LiveEvent = 'snapshot' | 'ping' | 'end';
export const LIVE_EVENTS: readonly LiveEvent[] = ['snapshot', 'ping', 'end'];

export interface LiveHandlers {
	event(name: LiveEvent, data: string): void;
	/** The stream failed or closed. */
	error(): void;
}

/** The page's two ways to the server. */
export interface FloorLink {
	/** The snapshot request's HTTP status and JSON body (null when it has none); rejects when the server cannot be reached. */
	fetchSnapshot(): Promise<{ status: number; body: unknown }>;
	/** Opens the live stream; returns its close. */
	openLive(handlers: LiveHandlers): Cancel;
}

const FORBIDDEN = 403;

/** The laptop's time and the snapshot in a server message; null for anything else. */
function readMessage(body: unknown): { serverNow: number; snapshot: unknown } | null {
	if (!isObject(body) || !isInstant(body.serverNow)) return null;
	return { serverNow: body.serverNow, snapshot: body.snapshot };
}

function parse(data: string): unknown {
	try {
		return JSON.parse(data) as unknown;
	} catch {
		return undefined;
	}
}

export class FloorViewer {
	#status: FloorStatus = $state('connecting');
	#snapshot: FloorSnapshot | null = $state.raw(null);

	readonly #clock: Clock;
	readonly #link: FloorLink;
	readonly #offset = new ClockOffset();
	#closeLive: Cancel | null = null;
	#retry: Cancel | null = null;
	#stopWatch: Cancel | null = null;
	#connecting = false;
	#lastHeard = 0;
	/** The laptop's time when the page ended; it shows that instant from then on. */
	#endedAt: number | null = null;

	readonly #changed: () => void;

	/** `changed` is called after every change of the snapshot or the status. */
	constructor(clock: Clock, link: FloorLink, changed: () => void = () => {}) {
		this.#clock = clock;
		this.#link = link;
		this.#changed = changed;
	}

	get status(): FloorStatus {
		return this.#status;
	}

	/** The latest snapshot; null until one has arrived, or while the laptop has published none. */
	get snapshot(): FloorSnapshot | null {
		return this.#snapshot;
	}

	/** The laptop's clock as this phone reckons it; standing still once the page has ended. */
	laptopNow(): number {
		return this.#endedAt ?? this.#clock.now() + this.#offset.value;
	}

	/** What the page shows now; null before the first snapshot. */
	reading(): FloorReading | null {
		return this.#snapshot && readFloor(this.#snapshot, this.laptopNow());
	}

	/** Connects and follows until the returned stop (or the end of the sharing session). */
	start(): Cancel {
		this.#stopWatch ??= this.#clock.every(WATCH_MS, () => this.#checkSilence());
		this.#connect();
		return () => this.#close();
	}

	#connect(): void {
		if (this.#status === 'ended' || this.#connecting) return;
		this.#connecting = true;
		this.#closeStream();
		const sentAt = this.#clock.now();
		this.#link.fetchSnapshot().then(
			({ status, body }) => {
				this.#connecting = false;
				if (this.#status === 'ended' || !this.#stopWatch) return;
				if (status === FORBIDDEN) return this.#end();
				const message = status === 200 ? readMessage(body) : null;
				if (!message) return this.#lost();
				this.#offset.roundTrip(message.serverNow, sentAt, this.#clock.now());
				this.#take(message.snapshot);
				this.#openStream();
			},
			() => {
				this.#connecting = false;
				if (this.#stopWatch) this.#lost();
			}
		);
	}

	#openStream(): void {
		this.#lastHeard = this.#clock.now();
		this.#closeLive = this.#link.openLive({
			event: (name, data) => this.#heard(name, data),
			error: () => this.#lost()
		});
	}

	#heard(name: LiveEvent, data: string): void {
		if (this.#status === 'ended') return;
		if (name === 'end') return this.#end();
		const message = readMessage(parse(data));
		if (!message) return;
		const now = this.#clock.now();
		this.#lastHeard = now;
		this.#offset.message(message.serverNow, now);
		if (name === 'snapshot') this.#take(message.snapshot);
		this.#setStatus('live');
	}

	#take(value: unknown): void {
		const snapshot = readSnapshot(value);
		// A published snapshot always replaces the last; a malformed one is no reason to show nothing.
		if (snapshot) this.#snapshot = snapshot;
		else if (value === null) this.#snapshot = null;
		else return;
		this.#changed();
	}

	#setStatus(status: FloorStatus): void {
		if (status === this.#status) return;
		this.#status = status;
		this.#changed();
	}

	#checkSilence(): void {
		if (this.#status === 'ended' || !this.#closeLive) return;
		if (this.#clock.now() - this.#lastHeard >= SILENCE_MS) this.#lost();
	}

	/** The connection is gone: say so and try again shortly. */
	#lost(): void {
		if (this.#status === 'ended') return;
		this.#closeStream();
		if (this.#status !== 'connecting') this.#setStatus('reconnecting');
		this.#retry ??= this.#clock.after(RETRY_MS, () => {
			this.#retry = null;
			this.#connect();
		});
	}

	#end(): void {
		this.#endedAt = this.laptopNow();
		this.#close();
		this.#setStatus('ended');
	}

	#closeStream(): void {
		this.#closeLive?.();
		this.#closeLive = null;
	}

	#close(): void {
		this.#closeStream();
		this.#retry?.();
		this.#retry = null;
		this.#stopWatch?.();
		this.#stopWatch = null;
	}
}
