/**
 * Public build settings. They are fixed when the UI is built (from config/settings.json) and
 * arrive through SvelteKit's public environment, which the build writes to /_app/env.js.
 * Read them through this module only.
 */
import { env } from '$env/dynamic/public';

export interface PublicSettings {
	/** Crash-report service project address; reporting stays off while it is empty. */
	readonly crashReportAddress: string;
	/** Analytics beacon token; empty when analytics is off. */
	readonly analyticsToken: string;
	/** Public site key of the contact form's challenge. */
	readonly challengeSiteKey: string;
	/** The product version text, without the "v". */
	readonly version: string;
	/** Origin of the product web site, without a trailing slash. */
	readonly productSiteOrigin: string;
	/** The platform word the product server knows the desktop program by. */
	readonly desktopPlatformWord: string;
	/** Origin of the official card-database site, without a trailing slash. */
	readonly cardDatabaseOrigin: string;
	/** Origins of the messaging services' web front ends, without a trailing slash. */
	readonly shareDiscordOrigin: string;
	readonly shareLineOrigin: string;
	readonly shareWhatsAppOrigin: string;
	readonly shareMessengerOrigin: string;
	/** The updater's public key in builds that update themselves; empty otherwise. */
	readonly updaterKey: string;
}

export const settings: PublicSettings = Object.freeze({
	crashReportAddress: env.PUBLIC_CRASH_REPORT_ADDRESS ?? '',
	analyticsToken: env.PUBLIC_ANALYTICS_TOKEN ?? '',
	challengeSiteKey: env.PUBLIC_CHALLENGE_SITE_KEY ?? '',
	version: env.PUBLIC_VERSION ?? '',
	productSiteOrigin: env.PUBLIC_PRODUCT_SITE_ORIGIN ?? '',
	desktopPlatformWord: env.PUBLIC_DESKTOP_PLATFORM_WORD ?? '',
	cardDatabaseOrigin: env.PUBLIC_CARD_DATABASE_ORIGIN ?? '',
	shareDiscordOrigin: env.PUBLIC_SHARE_DISCORD_ORIGIN ?? '',
	shareLineOrigin: env.PUBLIC_SHARE_LINE_ORIGIN ?? '',
	shareWhatsAppOrigin: env.PUBLIC_SHARE_WHATSAPP_ORIGIN ?? '',
	shareMessengerOrigin: env.PUBLIC_SHARE_MESSENGER_ORIGIN ?? '',
	updaterKey: env.PUBLIC_UPDATER_KEY ?? ''
});
