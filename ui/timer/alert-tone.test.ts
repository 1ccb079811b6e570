import { describe, expect, it } from 'vitest';
import { FakeClock } from '$lib/testing/fakes';
import { AlertTone, BEEP_PERIOD_S, REST_AFTER_MS, type ToneAudio } from './alert-tone';

/** Records what the tone asks of the audio output. */
function recordingAudio(state = 'running', currentTime = 10) {
	const log: string[] = [];
	let resumed = 0;
	const audio: ToneAudio = {
		currentTime,
		state,
		destination: 'out',
		resume: async () => void resumed++,
		suspend: async () => {},
		createOscillator: () => ({
			type: '',
			frequency: { value: 0 },
			connect: () => {},
			start(when) {
				log.push(`start ${this.type} ${this.frequency.value} ${when.toFixed(2)}`);
			},
			stop: (when) => void log.push(`stop ${when.toFixed(2)}`)
		}),
		createGain: () => ({
			connect: (to) => void log.push(`to ${String(to)}`),
			gain: {
				setValueAtTime: (v, t) => log.push(`set ${v} ${t.toFixed(2)}`),
				linearRampToValueAtTime: (v, t) => log.push(`ramp ${v} ${t.toFixed(2)}`)
			}
		})
	};
	return { audio, log, resumed: () => resumed };
}

describe('alert tone', () => {
	it('one beep: 880 Hz, up in 10 ms, held to 180 ms, down and stopped at 200 ms', () => {
		const { audio, log } = recordingAudio();
		new AlertTone(() => audio).play();
		expect(log).toEqual(['set 0 10.00', 'ramp 0.3 10.01', 'set 0.3 10.18', 'ramp 0 10.20', 'to out', 'start sine 880 10.00', 'stop 10.20']);
	});

	it.each([
		{ count: 1, span: 0.2 },
		{ count: 3, span: 1.4 },
		{ count: 6, span: 3.2 }
	])('$count beeps last $span s from the first onset to the last end', ({ count, span }) => {
		const { audio, log } = recordingAudio('running', 0);
		new AlertTone(() => audio).play(count);
		const starts = log.filter((l) => l.startsWith('start')).map((l) => Number(l.split(' ')[3]));
		const stops = log.filter((l) => l.startsWith('stop')).map((l) => Number(l.split(' ')[1]));
		expect(starts).toHaveLength(count);
		expect(Math.max(...stops) - Math.min(...starts)).toBeCloseTo(span, 5);
	});

	it('creates the output once and resumes it when suspended', () => {
		const { audio, resumed } = recordingAudio('suspended');
		let created = 0;
		const tone = new AlertTone(() => (created++, audio));
		tone.prime();
		tone.play(2);
		expect([created, resumed()]).toEqual([1, 2]);
	});

	it.each([
		{ name: 'no audio output', create: () => null },
		{
			name: 'an output that throws',
			create: () => {
				throw new Error('not allowed');
			}
		},
		{
			name: 'an oscillator that throws',
			create: () => ({ ...recordingAudio().audio, createOscillator: () => { throw new Error('x'); } })
		}
	])('$name plays nothing and does not throw', ({ create }) => {
		const tone = new AlertTone(create);
		expect(() => tone.play(6)).not.toThrow();
	});
});

/**
 * An output whose clock runs with the fake clock while it is awake, and whose wakings and
 * suspensions wait until `settle` completes them, as a real one's do.
 */
function liveOutput(clock: FakeClock, initially = 'running') {
	let state = initially;
	let audioTime = 0;
	let since = clock.now();
	const asked: string[] = [];
	const pending: (() => void)[] = [];
	const time = () => (state === 'running' ? audioTime + (clock.now() - since) / 1000 : audioTime);
	const change = (to: string) => () => {
		audioTime = time();
		since = clock.now();
		state = to;
	};
	const ask = (what: string, to: string) =>
		new Promise<void>((done) => {
			asked.push(what);
			pending.push(() => (change(to)(), done()));
		});
	const audio: ToneAudio = {
		get currentTime() {
			return time();
		},
		get state() {
			return state;
		},
		destination: 'out',
		resume: () => ask('resume', 'running'),
		suspend: () => ask('suspend', 'suspended'),
		createOscillator: () => ({ type: '', frequency: { value: 0 }, connect: () => {}, start: () => {}, stop: () => {} }),
		createGain: () => ({ connect: () => {}, gain: { setValueAtTime: () => {}, linearRampToValueAtTime: () => {} } })
	};
	/** Completes every waking and suspension asked for so far, in order. */
	const settle = async () => {
		for (const complete of pending.splice(0)) complete();
		await Promise.resolve();
		await Promise.resolve();
		await Promise.resolve();
	};
	return { audio, asked, settle, state: () => state };
}

/** A tone over a live output driven by a fake clock. */
function liveTone(initially = 'running') {
	const clock = new FakeClock();
	const output = liveOutput(clock, initially);
	const tone = new AlertTone(() => output.audio, clock);
	return { clock, output, tone };
}

describe('alert tone output at rest', () => {
	it('rests once the press on start has opened it, and wakes for the next beeps without one', async () => {
		const { clock, output, tone } = liveTone();
		tone.prime();
		clock.advance(REST_AFTER_MS - 1);
		expect(output.asked).toEqual([]);
		clock.advance(1);
		await output.settle();
		expect(output.state()).toBe('suspended');

		tone.play(1);
		expect(output.asked).toEqual(['suspend', 'resume']);
		await output.settle();
		expect(output.state()).toBe('running');
		clock.advance(200 + REST_AFTER_MS);
		await output.settle();
		expect([output.asked, output.state(), clock.armed]).toEqual([['suspend', 'resume', 'suspend'], 'suspended', 0]);
	});

	it.each([1, 3, 6])('stays awake until %i beeps have ended', async (count) => {
		const { clock, output, tone } = liveTone();
		tone.play(count);
		const endMs = ((count - 1) * BEEP_PERIOD_S + 0.2) * 1000;
		clock.advance(endMs + REST_AFTER_MS - 1);
		expect(output.asked).toEqual([]);
		clock.advance(1);
		expect(output.asked).toEqual(['suspend']);
	});

	it('counts the beeps from when the output is awake, however long waking takes', async () => {
		const { clock, output, tone } = liveTone();
		tone.prime();
		clock.advance(REST_AFTER_MS);
		await output.settle();

		tone.play(3);
		clock.advance(4000);
		expect(output.asked).toEqual(['suspend', 'resume']);
		await output.settle();
		// Awake only now: the three beeps take 1.4 s from here, and the rest comes after them.
		clock.advance(1400 + REST_AFTER_MS - 1);
		expect(output.asked).toHaveLength(2);
		clock.advance(REST_AFTER_MS);
		expect(output.asked).toEqual(['suspend', 'resume', 'suspend']);
	});

	it('wakes again for beeps that come while a suspension is still in flight', async () => {
		const { clock, output, tone } = liveTone();
		tone.prime();
		clock.advance(REST_AFTER_MS);
		expect(output.asked).toEqual(['suspend']);
		tone.play(1);
		await output.settle();
		expect([output.asked, output.state()]).toEqual([['suspend', 'resume'], 'running']);
	});

	it('stops looking at an output that never finishes waking', () => {
		const { clock, output, tone } = liveTone('suspended');
		tone.play(1);
		clock.advance(60_000);
		expect([output.asked, clock.armed]).toEqual([['resume'], 0]);
	});

	it('leaves nothing armed when there is no output', () => {
		const clock = new FakeClock();
		const tone = new AlertTone(() => null, clock);
		tone.prime();
		tone.play(6);
		expect(clock.armed).toBe(0);
	});
});
