import { describe, expect, it } from 'vitest';
import { localClockText, minutesAndSeconds } from './time-text';

describe('time texts', () => {
	it.each([
		{ seconds: 0, mm: '00', ss: '00' },
		{ seconds: 59, mm: '00', ss: '59' },
		{ seconds: 60, mm: '01', ss: '00' },
		{ seconds: 1507, mm: '25', ss: '07' },
		// A limit of over 99 minutes keeps every minute.
		{ seconds: 6001, mm: '100', ss: '01' }
	])('splits $seconds s into $mm:$ss', ({ seconds, mm, ss }) => {
		expect(minutesAndSeconds(seconds)).toEqual({ mm, ss });
	});

	it.each([
		{ at: [9, 5, 7], short: '09:05', long: '09:05:07' },
		// Midnight is hour 00 of the new day, never 24.
		{ at: [0, 0, 0], short: '00:00', long: '00:00:00' },
		{ at: [23, 59, 59], short: '23:59', long: '23:59:59' },
		{ at: [12, 30, 0], short: '12:30', long: '12:30:00' }
	])('writes a local $long', ({ at: [hours, minutes, seconds], short, long }) => {
		const instant = new Date(2026, 8, 6, hours, minutes, seconds, 999).getTime();
		expect(localClockText(instant)).toBe(short);
		expect(localClockText(instant, true)).toBe(long);
	});
});
