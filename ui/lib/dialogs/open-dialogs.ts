/**
 * Where an open dialog registers, so that the surrounding frame's back action (the phone's back
 * gesture, Escape in the frame) closes the topmost dialog before it leaves the page. A dialog
 * outside any frame registers nowhere.
 */
import { getContext, setContext } from 'svelte';

export interface OpenDialogs {
	/** Registers a dialog's close; the returned function unregisters it. */
	registerDialog(close: () => void): () => void;
}

const OPEN_DIALOGS = Symbol('open dialogs');

export const provideOpenDialogs = (dialogs: OpenDialogs) => setContext(OPEN_DIALOGS, dialogs);

export const openDialogs = (): OpenDialogs | undefined => getContext<OpenDialogs | undefined>(OPEN_DIALOGS);
