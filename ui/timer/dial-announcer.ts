/**
 * What a dial's live region says: once when its timer enters the warning range and once when it
 * finishes. Both are re-armed when the dial shows its full duration again (a reset or a new limit).
 */
import type { DisplayReading } from './dial-reading';

export class DialAnnouncer {
	#warned = false;
	#finished = false;
	#seen = false;

	/** The announcement due for this reading, or null. */
	update(reading: Pick<DisplayReading, 'value' | 'warning' | 'finished'>, duration: number, label?: string): string | null {
		const name = label || 'タイマー';
		if (reading.value === duration && !reading.finished) {
			this.#warned = false;
			this.#finished = false;
		}
		if (!this.#seen) {
			// A dial shown on a round already in its warning range or finished says nothing.
			this.#seen = true;
			this.#finished = reading.finished;
			this.#warned = reading.warning || reading.finished;
			return null;
		}
		if (reading.finished && !this.#finished) {
			this.#finished = true;
			// A timer that finishes has passed its warning range too.
			this.#warned = true;
			return `${name}が終了しました`;
		}
		if (reading.warning && !this.#warned) {
			this.#warned = true;
			return `${name}の残り時間がわずかです`;
		}
		return null;
	}
}
