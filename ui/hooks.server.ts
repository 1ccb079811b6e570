import type { Handle } from '@sveltejs/kit';
import { base } from '$app/paths';
import { render } from 'svelte/server';
import OnboardingStill from './frame/onboarding/OnboardingStill.svelte';
import { STILL_MARKER, withOnboardingStill } from './frame/onboarding/still';

// Pages are only built ahead of time (the UI has no server): this runs while they are written.
// The app's page gets the onboarding's welcome screen as plain HTML, so that a first start paints
// it before the scripts have loaded; every other page drops the template's marker.
export const handle: Handle = ({ event, resolve }) => {
	const isApp = event.url.pathname === `${base}/app`;
	return resolve(event, {
		transformPageChunk: ({ html }) =>
			isApp ? withOnboardingStill(html, render(OnboardingStill).body) : html.replace(STILL_MARKER, '')
	});
};
