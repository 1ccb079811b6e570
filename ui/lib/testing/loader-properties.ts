/**
 * Properties every loader of a stored record must keep, and the stored texts to try them on.
 * A feature describes its loader once (how it loads and saves, the rules a loaded record keeps,
 * what may be found in the store and what it could have saved itself) and gets three properties:
 * anything stored loads without throwing into a record that keeps the rules; a loaded record,
 * saved and loaded again, comes back the same; a record the feature could have saved comes back
 * exactly.
 */
import fc from 'fast-check';
import { expect, it } from 'vitest';
import { MemoryStore } from './fakes';

/** Stored texts by key; a key not listed is absent. */
export type StoredTexts = Record<string, string>;

export interface StoredLoader<R> {
	load(store: MemoryStore): R;
	/** Writes the record back as the feature does after a change. */
	save(record: R, store: MemoryStore): void;
	/** Fails (through `expect`) when the record breaks a rule of the feature; `stored` is what it was loaded from. */
	check(record: R, stored: StoredTexts): void;
	/** What may be found in the store, from records the feature wrote to garbage. */
	stored: fc.Arbitrary<StoredTexts>;
	/** Records the feature itself could have saved. */
	valid: fc.Arbitrary<R>;
	/** Stored texts a valid record is saved among (other records the loader also reads). */
	beside?: fc.Arbitrary<StoredTexts>;
	/** The record loaded when the store can't be reached; by default the one of an empty store. */
	unreachable?: R;
	/** What of a record must come back after saving, where that is not all of it. */
	kept?: (record: R) => unknown;
}

/** Registers the three properties of `loader` in the current `describe`. */
export function loaderProperties<R>(loader: StoredLoader<R>, runs: { numRuns?: number } = {}): void {
	const kept = loader.kept ?? ((record: R) => record);
	it('loads anything stored without throwing, into a record that keeps its rules', () => {
		const nothing = loader.load(new MemoryStore());
		loader.check(nothing, {});
		fc.assert(
			fc.property(loader.stored, (stored) => {
				loader.check(loader.load(new MemoryStore(stored)), stored);
				const unreachable = new MemoryStore(stored);
				unreachable.failing = true;
				expectSameRecord(loader.load(unreachable), 'unreachable' in loader ? loader.unreachable : nothing);
			}),
			runs
		);
	});

	it('gives the same record again when what it loaded is saved and loaded', () => {
		fc.assert(
			fc.property(loader.stored, (stored) => {
				const store = new MemoryStore(stored);
				const first = loader.load(store);
				loader.save(first, store);
				expectSameRecord(kept(loader.load(store)), kept(first));
			}),
			runs
		);
	});

	it('gives back a record it could have saved exactly as it was', () => {
		fc.assert(
			fc.property(loader.valid, loader.beside ?? fc.constant({}), (record, beside) => {
				const store = new MemoryStore(beside);
				loader.save(record, store);
				const loaded = loader.load(store);
				expectSameRecord(kept(loaded), kept(record));
				loader.check(loaded, Object.fromEntries(store.values));
			}),
			runs
		);
	});
}

/**
 * Deep equality of two records as they would be written: JSON writes -0 as 0 and an infinity as
 * null, so a value parsed from a stored "-0" or "1e999" comes back so after saving. Fields whose
 * numbers must be finite are held to that by the feature's own rules.
 */
export function expectSameRecord(actual: unknown, expected: unknown): void {
	expect(asWritten(actual)).toEqual(asWritten(expected));
}

function asWritten(value: unknown): unknown {
	if (typeof value === 'number') return Number.isFinite(value) ? value + 0 : null;
	if (Array.isArray(value)) return value.map(asWritten);
	if (typeof value === 'object' && value !== null) {
		// fromEntries keeps an own "__proto__" key as data, as JSON.parse makes it.
		return Object.fromEntries(Object.entries(value).map(([key, field]) => [key, asWritten(field)]));
	}
	return value;
}

/** For `toSatisfy`: a whole number from `min` to `max`. */
export const wholeWithin =
	(min: number, max = Number.POSITIVE_INFINITY) =>
	(value: unknown): boolean =>
		Number.isInteger(value) && (value as number) >= min && (value as number) <= max;

export const finite = (value: unknown): boolean => typeof value === 'number' && Number.isFinite(value);

/** For `toSatisfy`: a list of `length` entries (any length when null), each keeping `rule`. */
export const listOf =
	(length: number | null, rule: (entry: unknown) => boolean) =>
	(value: unknown): boolean =>
		Array.isArray(value) && (length === null || value.length === length) && value.every(rule);

export const isBoolean = (value: unknown): boolean => typeof value === 'boolean';
export const isString = (value: unknown): boolean => typeof value === 'string';

// ---------------------------------------------------------------------------
// Stored texts

/**
 * Numbers a parsed record may hold: JSON reads 1e999 as Infinity and -0 as -0; the rest are the
 * edges of the double range and of the integers.
 */
export const oddNumber = fc.constantFrom(
	Number.POSITIVE_INFINITY,
	Number.NEGATIVE_INFINITY,
	-0,
	0.5,
	-1,
	1e-320,
	Number.MAX_SAFE_INTEGER + 2,
	1e21,
	Number.MAX_VALUE,
	-Number.MAX_VALUE
);

/** Property names that are traps for code building objects by assignment. */
export const trapKey = fc.constantFrom('__proto__', 'constructor', 'toString', 'hasOwnProperty', '');

/** Half of a surrogate pair on its own: text a store may hold, though no keyboard types it. */
const loneSurrogate = fc.integer({ min: 0xd800, max: 0xdfff }).map((unit) => String.fromCharCode(unit));

/** Any text, lone surrogates included. */
export const anyString = fc.string({
	unit: fc.oneof({ arbitrary: fc.string({ unit: 'binary', minLength: 1, maxLength: 1 }), weight: 9 }, loneSurrogate),
	maxLength: 40
});

/** Any value a stored field could hold once parsed, and undefined for a missing field. */
export const anyValue: fc.Arbitrary<unknown> = fc.oneof(
	fc.jsonValue({ maxDepth: 2, stringUnit: 'binary' }),
	oddNumber,
	fc.double(),
	anyString,
	fc.dictionary(fc.oneof(trapKey, anyString), fc.jsonValue({ maxDepth: 1 }), { maxKeys: 3 }),
	fc.constant(undefined)
);

/** Mostly the plausible values of a field, sometimes anything at all. */
export const loose = (...plausible: fc.Arbitrary<unknown>[]): fc.Arbitrary<unknown> =>
	fc.oneof({ arbitrary: fc.oneof(...plausible), weight: 3 }, { arbitrary: anyValue, weight: 1 });

/**
 * JSON text of a parsed value, written so that parsing it gives the value back where JSON can:
 * infinities as 1e999, -0 as -0. Undefined fields are left out and undefined entries become null,
 * as JSON.stringify does.
 */
export function jsonText(value: unknown): string {
	if (typeof value === 'number') {
		if (Number.isNaN(value)) return 'null';
		if (!Number.isFinite(value)) return value > 0 ? '1e999' : '-1e999';
		return Object.is(value, -0) ? '-0' : JSON.stringify(value);
	}
	if (Array.isArray(value)) return `[${value.map((entry) => (entry === undefined ? 'null' : jsonText(entry))).join(',')}]`;
	if (typeof value === 'object' && value !== null) {
		const fields = Object.entries(value).filter(([, field]) => field !== undefined);
		return `{${fields.map(([key, field]) => `${JSON.stringify(key)}:${jsonText(field)}`).join(',')}}`;
	}
	return JSON.stringify(value) ?? 'null';
}

/** A text cut anywhere, as a write interrupted half way would leave it. */
export const truncated = (text: fc.Arbitrary<string>): fc.Arbitrary<string> =>
	fc.tuple(text, fc.nat()).map(([whole, at]) => whole.slice(0, at % (whole.length + 1)));

/**
 * What may be stored under a record's key: any text, any JSON, the record's shape with loose
 * fields, and a valid record's text cut short.
 */
export function recordText(shaped: fc.Arbitrary<unknown>, validText: fc.Arbitrary<string>): fc.Arbitrary<string> {
	return fc.oneof(
		anyString,
		fc.json({ maxDepth: 2 }),
		anyValue.map(jsonText),
		{ arbitrary: shaped.map(jsonText), weight: 4 },
		truncated(validText),
		validText
	);
}

/** Stored texts with `text` under `key`, or nothing there. */
export const storedUnder = (key: string, text: fc.Arbitrary<string>): fc.Arbitrary<StoredTexts> =>
	fc.option(text, { nil: undefined }).map((value): StoredTexts => (value === undefined ? {} : { [key]: value }));

/** Stored texts of several keys side by side. */
export const storedTogether = (...parts: fc.Arbitrary<StoredTexts>[]): fc.Arbitrary<StoredTexts> =>
	fc.tuple(...parts).map((texts) => Object.assign({}, ...texts) as StoredTexts);
