/**
 * The messaging services a text can be handed to, in the order of their buttons. Each opens its
 * app through its own address scheme, or its web front end over https. Discord and Messenger
 * take no text in the address: they get it through the clipboard only.
 */
import { settings } from '$lib/settings';
import { encodeComponent } from '$lib/uri-component';
import { DISCORD_GLYPH, LINE_GLYPH, MESSENGER_GLYPH, WHATSAPP_GLYPH, type ShareGlyph } from './glyphs';

export type ShareTargetId = 'discord' | 'line' | 'whatsapp' | 'messenger';

export interface ShareTarget {
	readonly id: ShareTargetId;
	/** The service's display name. */
	readonly name: string;
	/** The accessible label of the service's button. */
	readonly label: string;
	readonly icon: ShareGlyph;
	/** An address in the service's own scheme, which opens its app. */
	appAddress(text: string): string;
	/** An https address of the service's web front end. */
	webAddress(text: string): string;
}

/** Origins of the services' web front ends. */
export type ShareWebOrigins = Readonly<Record<ShareTargetId, string>>;

/** The text as a URI component; a lone surrogate becomes U+FFFD. */
export const encodeShareText = encodeComponent;

const withoutTrailingSlash = (origin: string) => origin.replace(/\/+$/, '');

export function createShareTargets(origins: ShareWebOrigins): readonly ShareTarget[] {
	const web = (id: ShareTargetId, path: string) => withoutTrailingSlash(origins[id]) + path;
	return Object.freeze([
		{
			id: 'discord',
			name: 'Discord',
			label: 'Discordで共有',
			icon: DISCORD_GLYPH,
			appAddress: () => 'discord://-/',
			webAddress: () => web('discord', '/app')
		},
		{
			id: 'line',
			name: 'LINE',
			label: 'LINEで共有',
			icon: LINE_GLYPH,
			appAddress: (text) => `line://msg/text/${encodeShareText(text)}`,
			webAddress: (text) => web('line', `/R/share?text=${encodeShareText(text)}`)
		},
		{
			id: 'whatsapp',
			name: 'WhatsApp',
			label: 'WhatsAppで共有',
			icon: WHATSAPP_GLYPH,
			appAddress: (text) => `whatsapp://send?text=${encodeShareText(text)}`,
			webAddress: (text) => web('whatsapp', `/send?text=${encodeShareText(text)}`)
		},
		{
			id: 'messenger',
			name: 'Messenger',
			label: 'Messengerで共有',
			icon: MESSENGER_GLYPH,
			appAddress: () => 'fb-messenger://',
			webAddress: () => web('messenger', '/')
		}
	] satisfies ShareTarget[]);
}

export const SHARE_TARGETS: readonly ShareTarget[] = createShareTargets({
	discord: settings.shareDiscordOrigin,
	line: settings.shareLineOrigin,
	whatsapp: settings.shareWhatsAppOrigin,
	messenger: settings.shareMessengerOrigin
});
