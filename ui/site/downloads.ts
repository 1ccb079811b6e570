/**
 * What the download pages say: the platforms' labels, the hub's download targets and each
 * platform's install tutorial. "{file}" in a tutorial stands for the file name on the page.
 */
import type { UserAgentOs } from '$lib/platform';
import type { ReleasePlatform } from '$lib/product-site';

export type DownloadTargetId = ReleasePlatform | 'ios';

/** Names of the platforms in page titles and texts. */
export const PLATFORM_LABELS: Readonly<Record<UserAgentOs, string>> = {
	ios: 'iPhone / iPad',
	android: 'Android',
	macos: 'macOS',
	windows: 'Windows',
	linux: 'Linux',
	other: 'この端末'
};

/** Names of the visitor's own device on the hub. */
export const DEVICE_LABELS: Readonly<Record<UserAgentOs, string>> = {
	ios: 'iPhone / iPad',
	android: 'Android',
	macos: 'Mac',
	windows: 'Windows',
	linux: 'Linux',
	other: '不明'
};

export interface DownloadTarget {
	id: DownloadTargetId;
	label: string;
	requirement: string;
	callToAction: string;
	page: string;
}

export const DOWNLOAD_TARGETS: readonly DownloadTarget[] = [
	{
		id: 'android',
		label: 'Android',
		requirement: 'Android 10 以降 ・ APKを直接インストール',
		callToAction: 'Android版をダウンロード',
		page: '/download/android'
	},
	{
		id: 'macos',
		label: 'macOS',
		requirement: 'macOS 13 以降 ・ Apple Silicon / Intel 両対応',
		callToAction: 'macOS版をダウンロード',
		page: '/download/macos'
	},
	{
		id: 'windows',
		label: 'Windows',
		requirement: 'Windows 10 / 11（64bit）',
		callToAction: 'Windows版をダウンロード',
		page: '/download/windows'
	},
	{
		id: 'ios',
		label: 'iPhone / iPad',
		requirement: 'iPhone / iPad はブラウザ版をホーム画面に追加',
		callToAction: 'ホーム画面に追加する方法',
		page: '/download/ios'
	},
	{
		id: 'linux',
		label: 'Linux',
		requirement: 'Debian 12 / Ubuntu 22.04 以降（64bit）',
		callToAction: 'Linux版をダウンロード',
		page: '/download/linux'
	}
];

/** The visitor's own target first (none for an unknown system), then the rest in table order. */
export function arrangeTargets(os: UserAgentOs): { primary: DownloadTarget | undefined; others: DownloadTarget[] } {
	const primary = DOWNLOAD_TARGETS.find((target) => target.id === os);
	return { primary, others: DOWNLOAD_TARGETS.filter((target) => target !== primary) };
}

export interface TutorialNote {
	kind: 'info' | 'warning';
	heading?: string;
	text: string;
	command?: string;
}

export interface Tutorial {
	heading: string;
	intro: string;
	steps: readonly string[];
	notes: readonly TutorialNote[];
}

const AFTER_DOWNLOAD = 'ダウンロード後の手順';

export const TUTORIALS: Readonly<Record<DownloadTargetId, Tutorial>> = {
	android: {
		heading: AFTER_DOWNLOAD,
		intro:
			'Google Play を経由しないアプリのため、インストールの前に端末側の許可がいくつか必要です。手順どおりに進めれば数分で完了します。',
		steps: [
			'「Android版をダウンロード」をタップします。',
			'「この種類のファイルはデバイスに損害を与える可能性があります」と表示されたら「OK」をタップします。',
			'通知パネル、または Chrome の ⋮ メニュー →「ダウンロード」から {file} をタップします。',
			'「不明なアプリはインストールできません」と表示されたら「設定」をタップします。',
			'「不明なアプリのインストール」→「Chrome」→「この提供元のアプリを許可する」をオンにします。',
			'前の画面に戻って「インストール」をタップします。',
			'「Play プロテクトによるスキャン」が表示されたら「アプリをスキャン」または「OK」を選びます。',
			'インストールが完了したら「開く」をタップします。',
			'（任意）手順5でオンにした「この提供元のアプリを許可する」を元に戻します。'
		],
		notes: [
			{
				kind: 'info',
				heading: 'Galaxy（Samsung）端末の場合',
				text: '設定 → セキュリティとプライバシー → その他のセキュリティ設定 → 不明なアプリのインストール、という経路になります（端末により名称が異なります）。'
			},
			{
				kind: 'info',
				heading: 'デベロッパー確認について',
				text: '2027年以降、Google の「デベロッパー確認」が日本にも展開される予定です。本アプリは対応を進めています。'
			}
		]
	},
	macos: {
		heading: AFTER_DOWNLOAD,
		intro:
			'Apple の公証（notarization）を受けていないアプリのため、初回起動時のみ Gatekeeper の確認が入ります。2回目以降は通常どおり起動できます。',
		steps: [
			'ダウンロードした {file} をダブルクリックします。',
			'開いたウィンドウで「クイレット」を「アプリケーション」フォルダにドラッグします。',
			'アプリケーションフォルダから「クイレット」を起動します。',
			'「開発元を確認できないため開けません」と表示されたら「完了」をクリックします。',
			'アップルメニュー →「システム設定」を開きます。',
			'「プライバシーとセキュリティ」を選び、画面を下までスクロールします。',
			'「このまま開く」をクリックします（手順4から1時間以内に行ってください）。',
			'Touch ID またはパスワードで認証し、「開く」をクリックします。'
		],
		notes: [
			{
				kind: 'warning',
				heading: '「壊れているため開けません」と表示された場合',
				text: 'ターミナルで次のコマンドを実行し、もう一度アプリを起動してください。',
				command: 'xattr -dr com.apple.quarantine "/Applications/Quillet.app"'
			}
		]
	},
	windows: {
		heading: AFTER_DOWNLOAD,
		intro:
			'コード署名証明書のないインストーラーのため、ブラウザと SmartScreen の警告が表示されます。表示内容は次のとおりです。',
		steps: [
			'「Windows版をダウンロード」をクリックします。',
			'Edge の場合：「一般的にダウンロードされているファイルではありません」→「…」→「保持する」→「詳細表示」→「安全でないアプリを保持する」の順に選びます。Chrome の場合：「保持する」を選びます。',
			'ダウンロードした {file} をダブルクリックします。',
			'「Windows によって PC が保護されました」と表示されたら「詳細情報」をクリックします。',
			'「実行」をクリックします。',
			'ユーザーアカウント制御（UAC）のダイアログで「はい」を選びます。',
			'インストーラーの指示に従ってインストールします。'
		],
		notes: [
			{
				kind: 'warning',
				heading: '「実行」ボタンが表示されない場合',
				text: 'Smart App Control が有効になっています。この場合は解除せず、ブラウザ版のご利用をおすすめします。'
			}
		]
	},
	linux: {
		heading: AFTER_DOWNLOAD,
		intro:
			'Debian / Ubuntu 向けの .deb パッケージです。ソフトウェアセンターでも、ターミナルからでもインストールできます。',
		steps: [
			'「Linux版をダウンロード」をクリックします。',
			'ダウンロードした {file} をダブルクリックし、ソフトウェアセンターで「インストール」をクリックします。ターミナルを使う場合は、ダウンロードしたフォルダで sudo apt install ./{file} を実行します。',
			'パスワードを求められたら入力して認証します。',
			'インストールが完了したら、アプリケーションメニューから「クイレット」を起動します。'
		],
		notes: [
			{
				kind: 'info',
				heading: 'ターミナルでインストールする場合',
				text: 'ダウンロードしたフォルダで次のコマンドを実行してください。必要なライブラリも自動でインストールされます。',
				command: 'sudo apt install ./{file}'
			}
		]
	},
	ios: {
		heading: 'ホーム画面に追加する手順',
		intro:
			'iPhone / iPad ではホーム画面に追加したブラウザ版が「アプリ」になります。ダウンロードやインストールは不要です。',
		steps: [
			'Safari で {app} を開きます（Chrome ではなく Safari で開いてください）。',
			'画面下部（iPad は上部）の「共有」ボタン（□に↑のアイコン）をタップします。',
			'メニューから「ホーム画面に追加」を選びます。',
			'名前を確認して「追加」をタップします。',
			'ホーム画面に追加されたアイコンから「クイレット」を起動します。',
			'初回起動時の通知ダイアログで「許可」を選びます。'
		],
		notes: [
			{
				kind: 'info',
				heading: 'できること・制限',
				text: 'ホーム画面版はアプリと同じタイマー・通知が使えます。ただし、画面を閉じている間の動作は OS の制約を受けます。'
			},
			{
				kind: 'info',
				heading: 'なぜ App Store にないのか',
				text: 'App Store 以外での配布には Apple の開発者プログラム（有料）が必要なため、iOS 版は Web アプリとして提供しています。'
			}
		]
	}
};

/** A tutorial text with its placeholders filled: {file} the file name, {app} the app's address. */
export function fillTutorialText(text: string, values: { file?: string; app?: string }): string {
	return text.replaceAll('{file}', values.file ?? '{file}').replaceAll('{app}', values.app ?? '{app}');
}
