// Ruling logs as the ruling page writes them, for the benchmarks that load a program with a long
// history: rulings with their drafts (all twelve fields), and memos.
import { randomUUID } from 'node:crypto';

/**
 * `count` records, newest first. Every fifth is a memo unless `memos` is false; the rest are
 * rulings of one player each, with a classification, an incident and a remedy.
 */
export function rulingLog(count, { start = Date.UTC(2026, 8, 6, 0, 0), memos = true } = {}) {
  const penalties = ['注意', '警告', '敗北'];
  const log = [];
  for (let i = count - 1; i >= 0; i -= 1) {
    const round = 1 + Math.floor(i / 400);
    const table = String(1 + (i % 128));
    const timestamp = start + i * 6_000;
    if (memos && i % 5 === 4) {
      log.push({ id: randomUUID(), type: 'memo', matchType: `R${round}`, timestamp, text: `R${round}｜卓番: ${table}\n\nデッキ確認済み ${i}`, tableNumber: table });
      continue;
    }
    const penalty = penalties[i % 3];
    const draft = {
      mode: 'ruling',
      roundType: 'round',
      round,
      tableNumber: table,
      extension: 3,
      hasExtension: i % 4 === 0,
      players: [{ name: `選手${i}`, penalty, note: '' }],
      classification: '1-5 処理忘れ',
      customClassification: '',
      incident: `山札からカードを${1 + (i % 6)}枚引き忘れた。相手の指摘で判明。`,
      remedy: '不足分を引かせて続行',
      memoText: '',
    };
    const text =
      `R${round}｜卓番: ${table}｜${draft.hasExtension ? '延長3分' : '延長なし'}\n\n選手${i}選手 ${penalty}\n\n` +
      `裁定分類：1-5 処理忘れ\n\n事象：${draft.incident}\n\n修復：${draft.remedy}`;
    log.push({ id: randomUUID(), type: 'ruling', matchType: `R${round}`, timestamp, text, tableNumber: table, draft });
  }
  return log;
}
