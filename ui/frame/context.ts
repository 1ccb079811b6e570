import { provideOpenDialogs } from '$lib/dialogs/open-dialogs';
import type { FrameState } from './frame-state.svelte';

/** Every dialog inside the frame registers with it, so the frame's back action closes it first. */
export const provideFrame = (frame: FrameState) => provideOpenDialogs(frame);
