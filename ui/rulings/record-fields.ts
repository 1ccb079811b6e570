/**
 * A saved record broken into the fields a report lists: taken from its draft, or, for records of
 * earlier versions that have none, read back from its text as far as the text allows.
 */
import { PENALTIES } from './ruling-choices';
import type { RulingDraft, RulingRecord } from './ruling-record';
import { categoryText, grantedExtension, isBlank, NAMELESS_PLAYER, PENDING_TEXT, trimmed } from './ruling-text';

export interface PlayerFields {
	name: string;
	penalty: string;
	note: string;
}

export interface RecordFields {
	players: PlayerFields[];
	/** The category in words, as in the record's text. */
	category: string;
	/** Minutes of the extension in their shortest decimal form; empty when none was granted. */
	extension: string;
	incident: string;
	remedy: string;
	memo: string;
}

const noFields = (): RecordFields => ({ players: [], category: '', extension: '', incident: '', remedy: '', memo: '' });

export const isRulingType = (record: Pick<RulingRecord, 'type'>): boolean => record.type === 'ruling';

export function recordFields(record: RulingRecord): RecordFields {
	if (record.draft) return isRulingType(record) ? rulingDraftFields(record.draft) : memoDraftFields(record.draft);
	return isRulingType(record) ? rulingTextFields(record.text) : memoTextFields(record.text);
}

function rulingDraftFields(draft: RulingDraft): RecordFields {
	const minutes = grantedExtension(draft);
	return {
		...noFields(),
		players: draft.players
			.filter((player) => !isBlank(player.name) || player.penalty !== '')
			.map((player) => ({ name: trimmed(player.name), penalty: player.penalty, note: trimmed(player.note) })),
		category: categoryText(draft),
		extension: minutes === null ? '' : String(minutes),
		incident: trimmed(draft.incident),
		remedy: trimmed(draft.remedy)
	};
}

function memoDraftFields(draft: RulingDraft): RecordFields {
	return {
		...noFields(),
		// A penalty chosen before switching to memo mode is no part of the memo.
		players: draft.players
			.filter((player) => !isBlank(player.name))
			.map((player) => ({ name: trimmed(player.name), penalty: '', note: trimmed(player.note) })),
		memo: trimmed(draft.memoText)
	};
}

const INCIDENT_MARK = '\n\n事象：';
const REMEDY_MARK = '\n\n修復：';
const CATEGORY_MARK = '裁定分類：';

const unlessPending = (text: string): string => (text === PENDING_TEXT ? '' : text);

/**
 * A ruling's text is its heading, then (each after an empty line) the player line, the category
 * line, the facts and the repair. The facts and the repair may span several lines.
 */
function rulingTextFields(text: string): RecordFields {
	const fields = noFields();
	const incidentAt = text.indexOf(INCIDENT_MARK);
	const remedyAt = incidentAt < 0 ? -1 : text.indexOf(REMEDY_MARK, incidentAt + INCIDENT_MARK.length);
	const head = incidentAt < 0 ? text : text.slice(0, incidentAt);
	if (incidentAt >= 0) {
		const incidentEnd = remedyAt < 0 ? text.length : remedyAt;
		fields.incident = unlessPending(trimmed(text.slice(incidentAt + INCIDENT_MARK.length, incidentEnd)));
	}
	if (remedyAt >= 0) fields.remedy = unlessPending(trimmed(text.slice(remedyAt + REMEDY_MARK.length)));

	const [heading = '', ...groups] = head.split('\n\n');
	fields.extension = /｜延長 \+([^｜]+)分$/.exec(heading)?.[1] ?? '';
	for (const group of groups) {
		if (group.startsWith(CATEGORY_MARK)) fields.category = trimmed(group.slice(CATEGORY_MARK.length));
		else if (fields.players.length === 0) fields.players = group.split(' ｜').map(playerFromPiece);
	}
	return fields;
}

/** "A選手 見逃し 警告" → name A, note 見逃し, penalty 警告. */
function playerFromPiece(piece: string): PlayerFields {
	let rest = piece;
	const penalty = PENALTIES.find((candidate) => rest.endsWith(` ${candidate}`)) ?? '';
	if (penalty !== '') rest = rest.slice(0, rest.length - penalty.length - 1);
	// The name ends at the first "選手" that ends the piece or is followed by the note.
	let at = rest.indexOf('選手');
	while (at >= 0 && at + 2 < rest.length && rest[at + 2] !== ' ') at = rest.indexOf('選手', at + 1);
	if (at < 0) return { name: trimmed(rest), penalty, note: '' };
	const name = trimmed(rest.slice(0, at));
	return { name: name === NAMELESS_PLAYER ? '' : name, penalty, note: trimmed(rest.slice(at + 2)) };
}

/**
 * A memo's text is its heading group, its player group and the memo, each optional; a player group
 * can't be told from a memo line, so everything after the heading counts as the memo.
 */
function memoTextFields(text: string): RecordFields {
	const groups = text.split('\n\n');
	if (/^([RT][0-9]|卓番: )/.test(groups[0] ?? '')) groups.shift();
	return { ...noFields(), memo: trimmed(groups.join('\n\n')) };
}
