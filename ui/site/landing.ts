/**
 * What the landing page says beyond its fixed lines, and the data it publishes for search engines.
 */
import { FAQ, type FaqEntry } from 'ui/frame/legal/faq';
import type { FeaturePageId } from 'ui/frame/pages';

export const TAGLINE = 'ポケカイベント運営サポートツール';

export interface LandingFeature {
	id: FeaturePageId;
	name: string;
	text: string;
}

export const LANDING_FEATURES: readonly LandingFeature[] = [
	{ id: 'timer', name: 'タイマー', text: 'ラウンドの残り時間と10分・5分・3分前のサブタイマー。終了前の通知で進行を逃しません。' },
	{ id: 'card-search', name: 'カード検索', text: 'ひとつのキーワードで公式カード検索とQ&A検索を同時に開けます。' },
	{ id: 'match-log', name: '卓付きログ', text: 'ターンごとの手札・サイド・特性やサポートの使用を記録できます。' },
	{ id: 'break-manager', name: '休憩管理', text: 'スタッフとラウンド範囲から、公平な休憩スケジュールを自動で作ります。' },
	{ id: 'ruling-report', name: '裁定記録', text: '裁定とメモをペナルティや違反区分とともに残し、スタッフと共有できます。' },
	{ id: 'matching', name: 'マッチング', text: 'マッチング表のURLを入力またはQRコードで保存し、ワンタップで開けます。' }
];

export const LANDING_HIGHLIGHTS: readonly { name: string; text: string }[] = [
	{ name: 'モバイル最適化', text: 'スマートフォンでは下部タブで片手操作。ホーム画面に追加してアプリのように使えます。' },
	{ name: 'ダーク＆ライトモード', text: '会場の明るさに合わせて、ワンタップで見やすいテーマに切り替えられます。' },
	{ name: 'プライバシー重視', text: 'データはすべてお使いの端末にだけ保存され、サーバーには送られません。' }
];

/**
 * The page's structured data: the product as a free web application, and the FAQ's questions
 * with their short answers.
 */
export function landingStructuredData(options: { siteOrigin: string; version: string; description: string; faq?: readonly FaqEntry[] }) {
	const origin = options.siteOrigin.replace(/\/+$/, '');
	const application = {
		'@context': 'https://schema.org',
		'@type': 'WebApplication',
		name: 'クイレット',
		alternateName: 'Quillet',
		description: options.description,
		url: `${origin}/`,
		applicationCategory: 'UtilitiesApplication',
		operatingSystem: 'Web, Android, macOS, Windows, Linux, iOS',
		softwareVersion: options.version,
		inLanguage: 'ja',
		isAccessibleForFree: true,
		offers: { '@type': 'Offer', price: '0', priceCurrency: 'JPY' }
	};
	const questions = {
		'@context': 'https://schema.org',
		'@type': 'FAQPage',
		mainEntity: (options.faq ?? FAQ).map((entry) => ({
			'@type': 'Question',
			name: entry.question,
			acceptedAnswer: { '@type': 'Answer', text: entry.answer }
		}))
	};
	return [application, questions] as const;
}

/** JSON for an inline data block: "<" is escaped so the text can never close the element. */
export function jsonForScript(value: unknown): string {
	return JSON.stringify(value).replaceAll('<', '\\u003c');
}
