import { describe, expect, it } from 'vitest';
import { MemoryStore } from '$lib/testing/fakes';
import { probeStore, readDataFolder, readSyncState } from './host-checks';
import { VenueCheck, type Reading, type VenueCheckDeps } from './venue-check.svelte';

const settle = () => new Promise<void>((resolve) => setImmediate(resolve));

function checkWith(over: Partial<VenueCheckDeps> = {}) {
	const done: string[] = [];
	const deps: VenueCheckDeps = {
		playTone: () => void done.push('tone'),
		sendTestNotification: async () => void done.push('notification'),
		keepAwake: async () => ({ state: 'ok', text: '保てます' }),
		clock: async () => ({ state: 'ok', text: '同期しています' }),
		dataFolder: async () => ({ state: 'ok', text: '書き込めます' }),
		...over
	};
	const check = new VenueCheck(deps);
	const states = () => check.lines.map((line) => `${line.id}:${line.state}`);
	return { check, done, states };
}

describe('the venue check', () => {
	it('runs line by line, waiting for the user after the tone and the notification', async () => {
		const { check, done, states } = checkWith();
		check.start();
		expect(done).toEqual(['tone']);
		expect(check.asking?.text).toBe('アラート音が聞こえましたか？');
		expect(states()).toEqual(['tone:ask', 'notification:waiting', 'keep-awake:waiting', 'clock:waiting', 'data:waiting']);
		check.answer(true);
		await settle();
		expect(done).toEqual(['tone', 'notification']);
		expect(check.asking?.id).toBe('notification');
		check.answer(false);
		await settle();
		expect(states()).toEqual(['tone:ok', 'notification:failed', 'keep-awake:ok', 'clock:ok', 'data:ok']);
		expect(check.lines[1]!.text).toBe('表示されませんでした。通知の設定を確認してください');
		expect(check.running).toBe(false);
	});

	it.each<{ name: string; over: Partial<VenueCheckDeps>; states: string[]; texts: string[] }>([
		{
			name: 'a notification that cannot be sent fails its line with the reason and goes on',
			over: { sendTestNotification: () => Promise.reject(new Error('通知が許可されていません')) },
			states: ['tone:ok', 'notification:failed', 'keep-awake:ok', 'clock:ok', 'data:ok'],
			texts: ['聞こえました', '通知が許可されていません', '保てます', '同期しています', '書き込めます']
		},
		{
			name: 'a reading that throws reads as unknown',
			over: { clock: () => Promise.reject(new Error('no bridge')), sendTestNotification: () => Promise.reject(new Error('')) },
			states: ['tone:ok', 'notification:failed', 'keep-awake:ok', 'clock:unknown', 'data:ok'],
			texts: ['聞こえました', 'テスト通知を送れませんでした', '保てます', '不明', '書き込めます']
		},
		{
			name: 'a tone that cannot play fails its line and the rest still run',
			over: {
				playTone: () => {
					throw new Error('no audio');
				},
				sendTestNotification: () => Promise.reject(new Error('通知がオフになっています'))
			},
			states: ['tone:failed', 'notification:failed', 'keep-awake:ok', 'clock:ok', 'data:ok'],
			texts: ['アラート音を鳴らせませんでした', '通知がオフになっています', '保てます', '同期しています', '書き込めます']
		}
	])('$name', async ({ over, states: expected, texts }) => {
		const { check, states } = checkWith(over);
		check.start();
		if (check.asking?.id === 'tone') check.answer(true);
		await settle();
		expect(states()).toEqual(expected);
		expect(check.lines.map((line) => line.text)).toEqual(texts);
	});

	it('starts afresh, and a second press while it runs does nothing', async () => {
		const { check, done } = checkWith();
		check.start();
		check.start();
		expect(done).toEqual(['tone']);
		check.answer(true);
		await settle();
		check.answer(true);
		await settle();
		check.start();
		expect(check.lines.map((line) => line.state)).toEqual(['ask', 'waiting', 'waiting', 'waiting', 'waiting']);
	});
});

describe('the host readings', () => {
	it.each<[unknown, Reading['state'], string]>([
		[{ synchronized: true }, 'ok', '同期しています'],
		[{ synchronized: false }, 'failed', '同期していません。時刻合わせの設定を確認してください'],
		[{ synchronized: null }, 'unknown', '不明'],
		['garbage', 'unknown', '不明']
	])('the clock answer %j reads %s', (answer, state, text) => {
		expect(readSyncState(answer)).toEqual({ state, text });
	});

	it.each<[unknown, Reading['state']]>([
		[{ writable: true, message: null }, 'ok'],
		[{ writable: false, message: 'the data folder refused a new file: Read-only file system' }, 'failed'],
		[null, 'failed']
	])('the data folder answer %j reads %s, in words the user reads', (answer, state) => {
		const reading = readDataFolder(answer);
		expect(reading.state).toBe(state);
		expect(reading.text).not.toMatch(/[a-z]{3}/);
	});

	it('a browser store that takes the write passes and keeps nothing; one that refuses fails', () => {
		const store = new MemoryStore();
		expect(probeStore(store, 1).state).toBe('ok');
		expect(store.values.size).toBe(0);
		store.failing = true;
		expect(probeStore(store, 2).state).toBe('failed');
	});
});
