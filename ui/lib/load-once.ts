/**
 * A load that runs once and is shared by every caller, for what is fetched on first use (a
 * decoder, a chunk). A failed load is forgotten, so the next call tries again instead of
 * handing out the same failure for the rest of the run.
 */
export function loadOnce<T>(load: () => Promise<T>): () => Promise<T> {
	let pending: Promise<T> | undefined;
	return () => {
		if (pending) return pending;
		const loading = load();
		pending = loading;
		loading.catch(() => {
			if (pending === loading) pending = undefined;
		});
		return loading;
	};
}
