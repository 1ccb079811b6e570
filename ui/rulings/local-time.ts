/**
 * Local calendar time of an instant, in the system's time zone or a given one, so that what the
 * log and the exported file show doesn't depend on where the tests run.
 */
export interface LocalTime {
	year: string;
	month: string;
	day: string;
	hour: string;
	minute: string;
	second: string;
}

const formatters = new Map<string, Intl.DateTimeFormat>();

function formatterFor(timeZone: string | undefined): Intl.DateTimeFormat {
	const key = timeZone ?? '';
	let formatter = formatters.get(key);
	if (!formatter) {
		formatter = new Intl.DateTimeFormat('en-US', {
			timeZone,
			year: 'numeric',
			month: '2-digit',
			day: '2-digit',
			hour: '2-digit',
			minute: '2-digit',
			second: '2-digit',
			hourCycle: 'h23'
		});
		formatters.set(key, formatter);
	}
	return formatter;
}

/** Each part as two digits (the year as four). `timeZone` is an IANA name; the system's by default. */
export function localTime(ms: number, timeZone?: string): LocalTime {
	const parts: Record<string, string> = {};
	for (const part of formatterFor(timeZone).formatToParts(ms)) parts[part.type] = part.value;
	return {
		year: (parts.year ?? '').padStart(4, '0'),
		month: parts.month ?? '',
		day: parts.day ?? '',
		hour: parts.hour ?? '',
		minute: parts.minute ?? '',
		second: parts.second ?? ''
	};
}

/** "09:05" */
export function clockTime(ms: number, timeZone?: string): string {
	const time = localTime(ms, timeZone);
	return `${time.hour}:${time.minute}`;
}

/** "2026-09-06 09:05" */
export function dateTime(ms: number, timeZone?: string): string {
	const time = localTime(ms, timeZone);
	return `${time.year}-${time.month}-${time.day} ${time.hour}:${time.minute}`;
}

/** "20260906-0905", for file names. */
export function fileStamp(ms: number, timeZone?: string): string {
	const time = localTime(ms, timeZone);
	return `${time.year}${time.month}${time.day}-${time.hour}${time.minute}`;
}
