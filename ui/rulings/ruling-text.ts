/**
 * What a draft says: whether it may be saved, the text composed from it at save time (which the
 * log shows and shares), and the one-line summary of a saved record.
 */
import { OTHER_CATEGORY } from './ruling-choices';
import type { NumberField, RulingDraft, RulingRecord } from './ruling-record';

/** Trimmed of whitespace at both ends, the full-width space and line breaks included. */
export const trimmed = (text: string): string => text.trim();
export const isBlank = (text: string): boolean => trimmed(text) === '';

/** The round counts as missing when it is empty text, null or the number 0. */
export const hasRound = (round: NumberField): boolean => round !== '' && round !== null && round !== 0;

export const roundPrefix = (draft: Pick<RulingDraft, 'roundType'>): string => (draft.roundType === 'round' ? 'R' : 'T');

/** "R3", "T2"; empty when the round is missing. */
export const matchTypeOf = (draft: RulingDraft): string =>
	hasRound(draft.round) ? `${roundPrefix(draft)}${String(draft.round)}` : '';

/** The extension's minutes as a number; empty, null and unreadable text read as 0. */
export function extensionMinutes(draft: Pick<RulingDraft, 'extension'>): number {
	const minutes = draft.extension === null || draft.extension === '' ? 0 : Number(draft.extension);
	return Number.isFinite(minutes) ? minutes : 0;
}

/** The minutes granted, when an extension above 0 was granted. */
export function grantedExtension(draft: RulingDraft): number | null {
	if (!draft.hasExtension) return null;
	const minutes = extensionMinutes(draft);
	return minutes > 0 ? minutes : null;
}

/** The category in words: the custom text for "その他", else the chosen item. */
export const categoryText = (draft: Pick<RulingDraft, 'classification' | 'customClassification'>): string =>
	draft.classification === OTHER_CATEGORY ? trimmed(draft.customClassification) : draft.classification;

export const PENDING_TEXT = '後ほど記入';
export const NAMELESS_PLAYER = '（名前なし）';

/** The message of the first rule the draft breaks, or the empty string when it may be saved. */
export function validateRuling(draft: RulingDraft): string {
	if (draft.mode === 'memo') {
		if (isBlank(draft.tableNumber)) return '卓番を入力してください';
		if (isBlank(draft.memoText)) return 'メモを入力してください';
		return '';
	}
	if (!hasRound(draft.round)) return 'ラウンドを入力してください';
	if (isBlank(draft.tableNumber)) return '卓番を入力してください';
	if (!draft.players.some((player) => !isBlank(player.name) && player.penalty !== '')) {
		return '選手名とペナルティを入力してください';
	}
	if (draft.classification === '') return '分類を選択してください';
	if (draft.classification === OTHER_CATEGORY && isBlank(draft.customClassification)) {
		return 'その他の内容を入力してください';
	}
	return '';
}

export function composeRulingText(draft: RulingDraft): string {
	return draft.mode === 'memo' ? composeMemoText(draft) : composeRulingModeText(draft);
}

function composeRulingModeText(draft: RulingDraft): string {
	let heading = hasRound(draft.round) ? `${roundPrefix(draft)}${String(draft.round)}｜` : '';
	heading += `卓番: ${draft.tableNumber}`;
	if (!draft.hasExtension) heading += '｜延長なし';
	else {
		const minutes = extensionMinutes(draft);
		if (minutes > 0) heading += `｜延長 +${String(minutes)}分`;
	}
	const lines = [heading];

	const pieces = draft.players
		.filter((player) => player.name !== '' || player.penalty !== '')
		.map((player) => {
			let piece = `${player.name === '' ? NAMELESS_PLAYER : player.name}選手`;
			if (player.note !== '') piece += ` ${player.note}`;
			if (player.penalty !== '') piece += ` ${player.penalty}`;
			return piece;
		});
	if (pieces.length > 0) lines.push('', pieces.join(' ｜'));

	const category = categoryText(draft);
	if (category !== '') lines.push('', `裁定分類：${category}`);
	lines.push('', `事象：${trimmed(draft.incident) || PENDING_TEXT}`);
	lines.push('', `修復：${trimmed(draft.remedy) || PENDING_TEXT}`);
	return lines.join('\n');
}

function composeMemoText(draft: RulingDraft): string {
	const groups: string[] = [];
	const heading: string[] = [];
	if (hasRound(draft.round)) heading.push(`${roundPrefix(draft)}${String(draft.round)}`);
	if (draft.tableNumber !== '') heading.push(`卓番: ${draft.tableNumber}`);
	if (heading.length > 0) groups.push(heading.join('｜'));

	const pieces = draft.players
		.filter((player) => !isBlank(player.name))
		.map((player) => (isBlank(player.note) ? trimmed(player.name) : `${trimmed(player.name)} ${trimmed(player.note)}`));
	if (pieces.length > 0) groups.push(pieces.join(' ｜'));

	const memo = trimmed(draft.memoText);
	if (memo !== '') groups.push(memo);
	return groups.join('\n\n');
}

const SUMMARY_MAX = 40;

/** The line under a record's heading in the log; may be empty. */
export function summarizeRulingRecord(record: Pick<RulingRecord, 'text' | 'draft'>): string {
	const named = (record.draft?.players ?? []).filter((player) => !isBlank(player.name));
	if (named.length > 0) {
		return named
			.map((player) => {
				let piece = trimmed(player.name);
				if (player.penalty !== '') piece += ` ${player.penalty}`;
				if (!isBlank(player.note)) piece += ` ${trimmed(player.note)}`;
				return piece;
			})
			.join(' | ');
	}
	for (const raw of record.text.split('\n').reverse()) {
		const line = trimmed(raw);
		if (line === '' || line.startsWith('卓番') || /^[RT][0-9]/.test(line)) continue;
		return line.length > SUMMARY_MAX ? `${line.slice(0, SUMMARY_MAX)}…` : line;
	}
	return '';
}
