/** The fixed choices of a ruling: penalties and the infraction categories, in the order shown. */

export const PENALTIES = [
	'警告',
	'サイドペナルティ1枚',
	'サイドペナルティ3枚',
	'敗北',
	'参加資格の停止'
] as const;

export interface CategoryGroup {
	/** A heading only: it can't be chosen. */
	label: string;
	items: readonly string[];
}

export const CATEGORY_GROUPS: readonly CategoryGroup[] = [
	{
		label: '1. プレイエラー',
		items: [
			'1-1 余分なカードを見た',
			'1-2 余分なカードを手札に加えた',
			'1-3 非公開のカードを混ぜてしまった',
			'1-4 本来できない行動',
			'1-5 処理忘れ',
			'1-6 ダメージの誤り',
			'1-7 対戦準備の誤り',
			'1-8 不十分なシャッフル',
			'1-9 カードを落とした',
			'1-10 遅いプレイ',
			'1-11 対戦相手のプレイエラーの見逃し'
		]
	},
	{
		label: '2. イベント上のエラー',
		items: ['2-1 区別がつくカード/デッキシールド', '2-2 デッキ/デッキリストの問題', '2-3 遅刻', '2-4 アドバイス行為']
	},
	{
		label: '3. 悪質な行為',
		items: [
			'3-1 遅延行為',
			'3-2 意図的な違反行為',
			'3-3 買収・共謀・捏造行為',
			'3-4 攻撃的な行為',
			'3-5 窃盗行為',
			'3-6 詐称行為',
			'3-7 非紳士的行為'
		]
	}
];

/** The choice outside the groups whose meaning is typed in words. */
export const OTHER_CATEGORY = 'その他';

/** Every value a category can take, in order; the empty string (none chosen) excluded. */
export const CATEGORY_CHOICES: readonly string[] = [...CATEGORY_GROUPS.flatMap((group) => group.items), OTHER_CATEGORY];

export const MAX_PLAYERS = 4;
export const MAX_NAME_LENGTH = 30;
export const MAX_MEMO_LENGTH = 2000;
