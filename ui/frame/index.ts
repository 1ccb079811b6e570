export { default as Frame } from './Frame.svelte';
export { FrameState } from './frame-state.svelte';
export { StatusReadings, statusReadings } from './status-readings.svelte';
export { PAGE_IDS, isPageId, pageFromQuery, type PageId, type FeaturePageId } from './pages';
export { isOnboardingCompleted, markOnboardingCompleted } from './onboarding/onboarding';
export {
	crashReportsEnabled,
	initCrashReports,
	reportError
} from './settings/crash-reports';
