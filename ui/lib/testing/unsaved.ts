/** Watching a store's unsaved changes in a test, as the frame's notice does. */
import { onTestFinished, vi } from 'vitest';
import { onUnsavedChange, unsavedKeys, type KeyValueStore } from '../storage';

/**
 * What the frame would be told about `store` for the rest of the test: its unsaved keys at each
 * change of them. The errors logged for the refused changes are kept out of the test's output.
 */
export function watchUnsaved(store: KeyValueStore): string[][] {
	const quiet = vi.spyOn(console, 'error').mockImplementation(() => {});
	const told: string[][] = [];
	const stop = onUnsavedChange(() => told.push(unsavedKeys(store)));
	onTestFinished(() => {
		stop();
		quiet.mockRestore();
	});
	return told;
}
