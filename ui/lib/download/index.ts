export { saveTextFile, type SavedFile } from './save-file';
