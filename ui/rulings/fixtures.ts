/** Drafts and records for the tests of this folder. */
import { defaultDraft, type PlayerRow, type RulingDraft, type RulingRecord } from './ruling-record';

export const player = (name: string, penalty = '', note = ''): PlayerRow => ({ name, penalty, note });

export const draftOf = (fields: Partial<RulingDraft> = {}): RulingDraft => ({ ...defaultDraft(1), ...fields });

/** A ruling that validates: round 3, table 12, one player with a penalty, category 1-5. */
export const validRuling = (fields: Partial<RulingDraft> = {}): RulingDraft =>
	draftOf({
		round: 3,
		tableNumber: '12',
		players: [player('A', '警告')],
		classification: '1-5 処理忘れ',
		...fields
	});

export const validMemo = (fields: Partial<RulingDraft> = {}): RulingDraft =>
	draftOf({ mode: 'memo', round: null, tableNumber: '5', memoText: 'デッキ確認済み', ...fields });

export const recordOf = (fields: Partial<RulingRecord> = {}): RulingRecord => ({
	id: '00000000-0000-4000-8000-000000000000',
	type: 'ruling',
	matchType: 'R3',
	timestamp: Date.UTC(2026, 8, 6, 0, 5),
	text: '',
	tableNumber: '12',
	...fields
});
