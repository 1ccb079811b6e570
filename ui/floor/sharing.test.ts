import { afterEach, describe, expect, it, vi } from 'vitest';
import { FakeClock } from '$lib/testing/fakes';
import { settle } from 'ui/timer/alert-fixtures';
import { FloorSharing, NOT_SHARING, STATUS_POLL_MS, floorAddresses, readShareState, type FloorShareCommand, type ShareState } from './sharing.svelte';

const TOKENS = ['0123456789abcdef0123456789abcdef', 'fedcba9876543210fedcba9876543210'];

/** The program's floor server as its commands answer: a new token for every start after a stop. */
function fakeServer({ addresses = ['192.168.1.5', '10.0.0.7'] } = {}) {
	let started = 0;
	const server = {
		state: NOT_SHARING as ShareState,
		calls: [] as FloorShareCommand[],
		refuse: null as string | null,
		/** Answers, made when asked, are held while set, to be released by the test in any order. */
		held: null as null | { command: FloorShareCommand; release: () => void }[],
		answer(command: FloorShareCommand): ShareState {
			if (command === 'plugin:floor-share|start' && !server.state.sharing) {
				server.state = { sharing: true, port: 29630, token: TOKENS[started++ % 2]!, addresses, clients: 0 };
			}
			if (command === 'plugin:floor-share|stop') server.state = NOT_SHARING;
			return server.state;
		},
		invoke(command: FloorShareCommand): Promise<unknown> {
			server.calls.push(command);
			if (server.refuse && command === 'plugin:floor-share|start') return Promise.reject(new Error(server.refuse));
			const answer = server.answer(command);
			if (!server.held) return Promise.resolve(answer);
			return new Promise((resolve) => server.held!.push({ command, release: () => resolve(answer) }));
		}
	};
	return server;
}

function session(server = fakeServer()) {
	const clock = new FakeClock();
	const publisher = { start: vi.fn(), stop: vi.fn() };
	const sharing = new FloorSharing({ clock, invoke: (command) => server.invoke(command), publisher });
	return { clock, publisher, sharing, server };
}

afterEach(() => vi.restoreAllMocks());

describe('the floor page address', () => {
	it.each([
		{
			name: 'one page address per machine address, the first for the QR code',
			state: { sharing: true, port: 29630, token: TOKENS[0]!, addresses: ['192.168.1.5', '10.0.0.7'], clients: 2 },
			want: [`http://192.168.1.5:29630/floor#t=${TOKENS[0]}`, `http://10.0.0.7:29630/floor#t=${TOKENS[0]}`]
		},
		{
			name: 'the loopback address on a machine without a network',
			state: { sharing: true, port: 40111, token: TOKENS[1]!, addresses: [], clients: 0 },
			want: [`http://127.0.0.1:40111/floor#t=${TOKENS[1]}`]
		},
		{ name: 'none while not sharing', state: NOT_SHARING, want: [] }
	])('$name', ({ state, want }) => {
		expect(floorAddresses(state)).toEqual(want);
	});

	it.each([
		['no object', null],
		['no sharing flag', { port: 1 }],
		['a token of another length', { sharing: true, port: 29630, token: 'abc', addresses: [], clients: 0 }],
		['an upper-case token', { sharing: true, port: 29630, token: TOKENS[0]!.toUpperCase(), addresses: [], clients: 0 }],
		['port 0', { sharing: true, port: 0, token: TOKENS[0], addresses: [], clients: 0 }],
		['an address that is not text', { sharing: true, port: 29630, token: TOKENS[0], addresses: [7], clients: 0 }],
		['a negative count of phones', { sharing: true, port: 29630, token: TOKENS[0], addresses: [], clients: -1 }]
	])('takes %s for no state', (_, answer) => {
		expect(readShareState(answer)).toBeNull();
	});
});

describe('the sharing session', () => {
	it('publishes from a start to its stop, and afresh for the next session’s token', async () => {
		const { sharing, publisher, clock } = session();
		const stopWatching = sharing.watch();
		await settle();
		expect(sharing.sharing).toBe(false);

		await sharing.start();
		expect(sharing.addresses[0]).toBe(`http://192.168.1.5:29630/floor#t=${TOKENS[0]}`);
		expect(publisher.start).toHaveBeenCalledTimes(1);
		// The status read every second leaves the session's publishing alone.
		clock.advance(STATUS_POLL_MS * 3);
		await settle();
		expect(publisher.start).toHaveBeenCalledTimes(1);

		await sharing.stop();
		expect(publisher.stop).toHaveBeenCalledTimes(1);
		expect(sharing.addresses).toEqual([]);

		await sharing.start();
		expect(sharing.state.token).toBe(TOKENS[1]);
		expect(publisher.start).toHaveBeenCalledTimes(2);
		stopWatching();
		expect(clock.armed).toBe(0);
	});

	it('follows what the status says: a count of phones, a server that stopped, one already sharing', async () => {
		const { sharing, publisher, clock, server } = session();
		server.state = { sharing: true, port: 29630, token: TOKENS[0]!, addresses: [], clients: 0 };
		const stopWatching = sharing.watch();
		await settle();
		// Sharing that began before this page loaded is published to as well.
		expect(publisher.start).toHaveBeenCalledTimes(1);
		expect(sharing.offline).toBe(true);

		server.state = { ...server.state, clients: 3 };
		clock.advance(STATUS_POLL_MS);
		await settle();
		expect(sharing.state.clients).toBe(3);

		server.state = NOT_SHARING;
		clock.advance(STATUS_POLL_MS);
		await settle();
		expect(publisher.stop).toHaveBeenCalledTimes(1);
		expect(sharing.sharing).toBe(false);
		stopWatching();
	});

	it('shows the program’s message when it cannot share, and clears it when it can', async () => {
		const { sharing, publisher, server } = session();
		server.refuse = 'ポート 29630 で待ち受けできませんでした';
		await sharing.start();
		expect(sharing.error).toBe('ポート 29630 で待ち受けできませんでした');
		expect(sharing.sharing).toBe(false);
		expect(publisher.start).not.toHaveBeenCalled();

		server.refuse = null;
		await sharing.start();
		expect(sharing.error).toBeNull();
		expect(sharing.sharing).toBe(true);
	});

	it('drops a status answer older than the start it crossed', async () => {
		const { sharing, publisher, server } = session();
		server.held = [];
		const stopWatching = sharing.watch();
		const started = sharing.start();
		expect(sharing.busy).toBe(true);
		const [status, start] = server.held;
		// The status was read before the start, but its answer comes after the start's.
		start!.release();
		await started;
		status!.release();
		await settle();
		expect(sharing.sharing).toBe(true);
		expect(publisher.stop).not.toHaveBeenCalled();
		expect(sharing.busy).toBe(false);
		stopWatching();
	});
});
