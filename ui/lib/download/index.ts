export { saveTextFile, type SavedFile } from './save-file';
export { saveWithStatus, type SaveStatus } from './save-status';
export { default as SaveStatusLine } from './SaveStatusLine.svelte';
