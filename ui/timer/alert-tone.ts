/**
 * The alert tone: short 880 Hz beeps generated with the page's audio output, no sound file.
 * Any failure, or a host without audio, plays nothing and reports nothing.
 *
 * A running output renders silence without end, which costs a steady share of a core for the
 * whole round, minimised or not. So the output rests (is suspended) once its beeps have ended and
 * wakes for the next ones; the press on start that opened it allows it to wake without a press.
 */
import { systemClock, type Cancel, type Clock } from '$lib/clock';

/** The part of the page's audio output the tone uses. */
export interface ToneParam {
	setValueAtTime(value: number, time: number): unknown;
	linearRampToValueAtTime(value: number, time: number): unknown;
}
export interface ToneNode {
	connect(destination: unknown): unknown;
}
export interface ToneOscillator extends ToneNode {
	type: string;
	readonly frequency: { value: number };
	start(when: number): void;
	stop(when: number): void;
}
export interface ToneAudio {
	readonly currentTime: number;
	readonly state: string;
	readonly destination: unknown;
	resume(): Promise<void>;
	suspend(): Promise<void>;
	createOscillator(): ToneOscillator;
	createGain(): ToneNode & { readonly gain: ToneParam };
}

export const BEEP_PERIOD_S = 0.6;
const BEEP_LENGTH_S = 0.2;
const FREQUENCY_HZ = 880;
const LOUDNESS = 0.3;
/** How long the output stays awake after its last sound, so that a beep is never cut short. */
export const REST_AFTER_MS = 500;
const MAX_LOOKS_WHILE_WAKING = 20;

function pageAudio(): ToneAudio | null {
	const Output = (globalThis as { AudioContext?: new () => unknown }).AudioContext;
	return Output ? (new Output() as ToneAudio) : null;
}

export class AlertTone {
	readonly #create: () => ToneAudio | null;
	readonly #clock: Pick<Clock, 'after'>;
	#audio: ToneAudio | null = null;
	/** The output's time at which its last scheduled beep has ended. */
	#quietAt = 0;
	#cancelRest: Cancel | null = null;
	/** Wakings and suspensions asked of the output and not yet done. */
	#waking = 0;
	#suspending = 0;

	constructor(create: () => ToneAudio | null = pageAudio, clock: Pick<Clock, 'after'> = systemClock) {
		this.#create = create;
		this.#clock = clock;
	}

	/** Called from the user's press on start, so that later beeps may play without one. */
	prime(): void {
		try {
			const audio = this.#wake();
			if (audio) this.#restWhenQuiet(audio);
		} catch {
			// No audio output: the tone stays silent.
		}
	}

	play(count = 1): void {
		try {
			const audio = this.#wake();
			if (!audio) return;
			const now = audio.currentTime;
			for (let k = 0; k < count; k++) this.#beep(audio, now + k * BEEP_PERIOD_S);
			this.#quietAt = Math.max(this.#quietAt, now + (count - 1) * BEEP_PERIOD_S + BEEP_LENGTH_S);
			this.#restWhenQuiet(audio);
		} catch {
			// A tone that cannot play is not worth reporting.
		}
	}

	#wake(): ToneAudio | null {
		this.#audio ??= this.#create();
		const audio = this.#audio;
		if (!audio) return null;
		this.#cancelRest?.();
		this.#cancelRest = null;
		// A suspension still in flight would silence the beeps about to be scheduled: waking is
		// asked for after it, in order.
		if (audio.state !== 'running' || this.#suspending > 0) {
			this.#waking++;
			audio
				.resume()
				.catch(() => {})
				.finally(() => this.#waking--);
		}
		return audio;
	}

	/**
	 * Suspends the output once its last beep has ended. The output's clock stands still until it
	 * is awake, so what is left is read from that clock again at each look.
	 */
	#restWhenQuiet(audio: ToneAudio): void {
		this.#cancelRest?.();
		let looks = 0;
		const lookIn = (ms: number) => (this.#cancelRest = this.#clock.after(ms, look));
		const look = () => {
			const left = Math.max(0, this.#quietAt - audio.currentTime);
			// An output that never finishes waking is let be: the next beep looks again.
			const waking = this.#waking > 0 && ++looks <= MAX_LOOKS_WHILE_WAKING;
			if (waking || (audio.state === 'running' && left > 0)) {
				lookIn(waking ? REST_AFTER_MS : left * 1000 + REST_AFTER_MS);
				return;
			}
			this.#cancelRest = null;
			if (audio.state !== 'running') return;
			this.#suspending++;
			audio
				.suspend()
				.catch(() => {})
				.finally(() => this.#suspending--);
		};
		lookIn(Math.max(0, this.#quietAt - audio.currentTime) * 1000 + REST_AFTER_MS);
	}

	#beep(audio: ToneAudio, t: number): void {
		const oscillator = audio.createOscillator();
		oscillator.type = 'sine';
		oscillator.frequency.value = FREQUENCY_HZ;
		const gain = audio.createGain();
		gain.gain.setValueAtTime(0, t);
		gain.gain.linearRampToValueAtTime(LOUDNESS, t + 0.01);
		gain.gain.setValueAtTime(LOUDNESS, t + 0.18);
		gain.gain.linearRampToValueAtTime(0, t + BEEP_LENGTH_S);
		oscillator.connect(gain);
		gain.connect(audio.destination);
		oscillator.start(t);
		oscillator.stop(t + BEEP_LENGTH_S);
	}
}
