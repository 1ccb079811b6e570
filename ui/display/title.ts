/** The hall display window's title, in its HTML and once its script runs. */
export const HALL_DISPLAY_TITLE = 'クイレット 会場表示';
