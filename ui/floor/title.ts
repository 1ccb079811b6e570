/** The floor page's title, in its HTML from the first byte and in the phone's tab. */
export const FLOOR_TITLE = 'クイレット フロア表示';
