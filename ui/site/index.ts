export { formatFileSize, formatReleaseDate } from './format';
