import type { Component } from 'svelte';
import type { LucideProps } from '@lucide/svelte';
import ArrowLeftRight from '@lucide/svelte/icons/arrow-left-right';
import ClipboardList from '@lucide/svelte/icons/clipboard-list';
import Coffee from '@lucide/svelte/icons/coffee';
import History from '@lucide/svelte/icons/history';
import OctagonAlert from '@lucide/svelte/icons/octagon-alert';
import Search from '@lucide/svelte/icons/search';
import Timer from '@lucide/svelte/icons/timer';
import type { FeaturePageId } from './pages';

/** One icon per feature, shared by the sidebar, the tab bar and the onboarding tour. */
export const FEATURE_ICONS: Record<FeaturePageId, Component<LucideProps>> = {
	timer: Timer,
	'card-search': Search,
	'match-log': ClipboardList,
	'break-manager': Coffee,
	'ruling-report': OctagonAlert,
	matching: ArrowLeftRight,
	'round-history': History
};
