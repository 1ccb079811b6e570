/**
 * Record ids: random version-4 UUIDs in their 36-character form. Built from random bytes rather
 * than `crypto.randomUUID`, which pages served over plain HTTP don't have.
 */
export type RandomFill = (bytes: Uint8Array) => void;

const cryptoFill: RandomFill = (bytes) => {
	crypto.getRandomValues(bytes);
};

export function newRecordId(fill: RandomFill = cryptoFill): string {
	const bytes = new Uint8Array(16);
	fill(bytes);
	bytes[6] = (bytes[6]! & 0x0f) | 0x40; // version 4
	bytes[8] = (bytes[8]! & 0x3f) | 0x80; // the RFC 4122 variant
	const hex = Array.from(bytes, (byte) => byte.toString(16).padStart(2, '0')).join('');
	return `${hex.slice(0, 8)}-${hex.slice(8, 12)}-${hex.slice(12, 16)}-${hex.slice(16, 20)}-${hex.slice(20)}`;
}
