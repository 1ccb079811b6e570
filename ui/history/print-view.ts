/**
 * Mounts the printable report at the end of the document's body, outside the frame: the print
 * style hides everything else there. Its props follow the page's through the returned update.
 */
import { mount, unmount, type Component } from 'svelte';

export const PRINT_ROOT_ATTRIBUTE = 'data-print-report';

export function mountPrintView<Props extends Record<string, unknown>>(view: Component<Props>, props: Props): () => void {
	const target = document.createElement('div');
	target.setAttribute(PRINT_ROOT_ATTRIBUTE, '');
	document.body.append(target);
	const mounted = mount(view, { target, props });
	return () => {
		void unmount(mounted);
		target.remove();
	};
}
