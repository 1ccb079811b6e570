/** Type guards for values parsed out of storage or received from elsewhere. */

/** A plain object: not null, not an array. */
export const isObject = (value: unknown): value is Record<string, unknown> =>
	typeof value === 'object' && value !== null && !Array.isArray(value);
