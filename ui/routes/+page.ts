import { redirect } from '@sveltejs/kit';
import { isNativeApp } from '$lib/platform';
import type { PageLoad } from './$types';

// The landing page is prerendered with its content, for readers that run no script. A native
// host that loads it is sent to "/app" by the page's first script (see hooks.server.ts) before
// anything is drawn; this load does the same for a native host that comes here from another page.
export const load: PageLoad = () => {
	if (isNativeApp()) redirect(307, '/app');
};
