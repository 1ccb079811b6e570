/** The frame still's early script, bundled from ./early.ts when the UI is built. */
declare module 'virtual:quillet/frame-still-script' {
	const script: string;
	export default script;
}
