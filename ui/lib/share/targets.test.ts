import { describe, expect, it, vi } from 'vitest';
import { createShareTargets, SHARE_TARGETS, type ShareTarget } from './targets';

vi.mock('$lib/settings', () => ({
	settings: {
		shareDiscordOrigin: 'https://discord.example',
		shareLineOrigin: 'https://line.example',
		shareWhatsAppOrigin: 'https://whatsapp.example',
		shareMessengerOrigin: 'https://messenger.example'
	}
}));

function target(name: string): ShareTarget {
	const found = SHARE_TARGETS.find((candidate) => candidate.name === name);
	if (!found) throw new Error(`no target ${name}`);
	return found;
}

describe('share targets', () => {
	it('come in button order with their names and labels', () => {
		expect(SHARE_TARGETS.map(({ name, label }) => [name, label])).toEqual([
			['Discord', 'Discordで共有'],
			['LINE', 'LINEで共有'],
			['WhatsApp', 'WhatsAppで共有'],
			['Messenger', 'Messengerで共有']
		]);
	});

	it.each([
		{ name: 'Japanese and a space', text: '開始 12:30', encoded: '%E9%96%8B%E5%A7%8B%2012%3A30' },
		{
			name: 'a line break, hash signs and an ampersand',
			text: 'ラウンド3 開始 12:30\n卓 #5 & #6',
			encoded:
				'%E3%83%A9%E3%82%A6%E3%83%B3%E3%83%893%20%E9%96%8B%E5%A7%8B%2012%3A30%0A%E5%8D%93%20%235%20%26%20%236'
		},
		{ name: 'characters that would end or split the query', text: 'a=1&b+c/d?e', encoded: 'a%3D1%26b%2Bc%2Fd%3Fe' },
		{ name: 'a carriage return', text: 'a\r\nb', encoded: 'a%0D%0Ab' },
		{ name: 'the marks left as they are', text: "-_.!~*'()", encoded: "-_.!~*'()" },
		{ name: 'an emoji', text: '🎉', encoded: '%F0%9F%8E%89' },
		{ name: 'a lone surrogate', text: 'a\uD83Cb', encoded: 'a%EF%BF%BDb' },
		{ name: 'an empty text', text: '', encoded: '' }
	])('LINE and WhatsApp carry $name', ({ text, encoded }) => {
		expect(target('LINE').appAddress(text)).toBe(`line://msg/text/${encoded}`);
		expect(target('LINE').webAddress(text)).toBe(`https://line.example/R/share?text=${encoded}`);
		expect(target('WhatsApp').appAddress(text)).toBe(`whatsapp://send?text=${encoded}`);
		expect(target('WhatsApp').webAddress(text)).toBe(`https://whatsapp.example/send?text=${encoded}`);
	});

	it('lets the receiving end read back the very text', () => {
		const text = '第2回戦 13:05 開始\n卓 #12 & #13\t全角　スペース';
		for (const name of ['LINE', 'WhatsApp']) {
			expect(new URL(target(name).webAddress(text)).searchParams.get('text')).toBe(text);
		}
	});

	it.each(['', '共有するテキスト & #1\n2行目'])('Discord and Messenger leave the text out (%j)', (text) => {
		expect(target('Discord').appAddress(text)).toBe('discord://-/');
		expect(target('Discord').webAddress(text)).toBe('https://discord.example/app');
		expect(target('Messenger').appAddress(text)).toBe('fb-messenger://');
		expect(target('Messenger').webAddress(text)).toBe('https://messenger.example/');
	});

	it('joins an origin given with a trailing slash without doubling it', () => {
		const [discord, line] = createShareTargets({
			discord: 'https://d.example/',
			line: 'https://l.example//',
			whatsapp: 'https://w.example',
			messenger: 'https://m.example'
		});
		expect(discord?.webAddress('x')).toBe('https://d.example/app');
		expect(line?.webAddress('x')).toBe('https://l.example/R/share?text=x');
	});
});
