/**
 * How far the laptop's clock is ahead of the phone's. Every answer and message from the server
 * carries the laptop's time (`serverNow`) and bounds the offset:
 * - a request's answer was stamped between sending and receiving, so the offset lies between
 *   `serverNow - receivedAt` and `serverNow - sentAt`, best guessed at the middle;
 * - a pushed message was stamped before it arrived, so the offset is at least `serverNow - receivedAt`
 *   (more by the time it travelled).
 * The estimate keeps the bounds of the last few seconds and the latest middle within them. A
 * sample that cannot agree with those bounds, or a phone clock that went back, means a clock was
 * set: the older samples are dropped.
 */

/** How long a sample counts; pings come every 2 s, so a few of them. */
export const OFFSET_WINDOW_MS = 10_000;

interface Sample {
	/** The phone's time of arrival. */
	at: number;
	low: number;
	high: number;
	middle: number | null;
}

export class ClockOffset {
	#samples: Sample[] = [];

	/** From a request sent at `sentAt` and answered at `receivedAt` (phone clock) with the laptop's `serverNow`. */
	roundTrip(serverNow: number, sentAt: number, receivedAt: number): void {
		const low = serverNow - receivedAt;
		const high = serverNow - Math.min(sentAt, receivedAt);
		this.#add({ at: receivedAt, low, high, middle: (low + high) / 2 });
	}

	/** From a message stamped `serverNow` by the laptop and received at `receivedAt` (phone clock). */
	message(serverNow: number, receivedAt: number): void {
		this.#add({ at: receivedAt, low: serverNow - receivedAt, high: Infinity, middle: null });
	}

	/** Laptop time minus phone time in milliseconds; 0 before any sample. */
	get value(): number {
		if (this.#samples.length === 0) return 0;
		const { low, high } = this.#bounds(this.#samples);
		let middle: number | null = null;
		for (const sample of this.#samples) middle = sample.middle ?? middle;
		return middle === null ? low : Math.min(high, Math.max(low, middle));
	}

	#add(sample: Sample): void {
		const latest = this.#samples.at(-1);
		let kept = latest && sample.at >= latest.at ? this.#samples.filter((s) => s.at > sample.at - OFFSET_WINDOW_MS) : [];
		if (kept.length > 0) {
			const { low, high } = this.#bounds(kept);
			if (sample.low > high || sample.high < low) kept = [];
		}
		this.#samples = [...kept, sample];
	}

	#bounds(samples: readonly Sample[]): { low: number; high: number } {
		let low = -Infinity;
		let high = Infinity;
		for (const sample of samples) {
			low = Math.max(low, sample.low);
			high = Math.min(high, sample.high);
		}
		return { low, high };
	}
}
