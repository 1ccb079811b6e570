/** The pages the frame can show, and how the navigation names them. */
export const PAGE_IDS = [
	'timer',
	'card-search',
	'match-log',
	'break-manager',
	'ruling-report',
	'matching',
	'round-history',
	'faq',
	'privacy',
	'terms',
	'settings'
] as const;

export type PageId = (typeof PAGE_IDS)[number];

export type FeaturePageId = Extract<
	PageId,
	'timer' | 'card-search' | 'match-log' | 'break-manager' | 'ruling-report' | 'matching' | 'round-history'
>;

export interface FeatureEntry {
	id: FeaturePageId;
	/** Sidebar label, also the page heading. */
	label: string;
	/** Shorter label of the bottom tab bar. */
	tabLabel: string;
}

export const FEATURES: Record<FeaturePageId, FeatureEntry> = {
	timer: { id: 'timer', label: 'タイマー', tabLabel: 'タイマー' },
	'card-search': { id: 'card-search', label: 'カード検索', tabLabel: '検索' },
	'match-log': { id: 'match-log', label: '卓付きログ', tabLabel: '卓ログ' },
	'break-manager': { id: 'break-manager', label: '休憩管理', tabLabel: '休憩' },
	'ruling-report': { id: 'ruling-report', label: '裁定記録', tabLabel: '裁定' },
	matching: { id: 'matching', label: 'マッチング', tabLabel: 'マッチ' },
	'round-history': { id: 'round-history', label: 'ラウンド履歴', tabLabel: '履歴' }
};

export const SIDEBAR_ORDER: readonly FeaturePageId[] = [
	'timer',
	'card-search',
	'match-log',
	'ruling-report',
	'matching',
	'break-manager',
	'round-history'
];

/** The timer sits in the middle of the tab bar; the pages left out of it are in its overflow. */
export const TAB_ORDER: readonly FeaturePageId[] = [
	'break-manager',
	'match-log',
	'timer',
	'card-search',
	'ruling-report',
	'matching'
];

export const TAB_OVERFLOW: readonly FeaturePageId[] = SIDEBAR_ORDER.filter((id) => !TAB_ORDER.includes(id));

export const DEFAULT_PAGE: PageId = 'timer';

export function isPageId(value: unknown): value is PageId {
	return typeof value === 'string' && (PAGE_IDS as readonly string[]).includes(value);
}

/** The page named by a `page` query value; the timer for anything else. */
export function pageFromQuery(value: string | null | undefined): PageId {
	return isPageId(value) ? value : DEFAULT_PAGE;
}
