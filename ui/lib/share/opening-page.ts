/**
 * The page a plain browser shows in a new window while it tries a messaging service's app: it
 * sends the window to the app's address and, when the page is still in front 2.5 s later, moves
 * on to the service's web front end. Leaving the page (the app coming up) stops the move.
 */
import type { ShareTarget } from './targets';

export const APP_WAIT_MS = 2500;
export const WEB_FALLBACK_DELAY_MS = 1500;

const HTML_ESCAPES: Record<string, string> = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' };

function escapeHtml(text: string): string {
	return text.replace(/[&<>"']/g, (character) => HTML_ESCAPES[character] ?? character);
}

/** A JavaScript string literal that cannot end the script element it stands in. */
function scriptString(text: string): string {
	return JSON.stringify(text).replace(/</g, '\\u003c').replace(/\u2028/g, '\\u2028').replace(/\u2029/g, '\\u2029');
}

const STYLE = `
*{box-sizing:border-box}
html,body{margin:0;height:100%}
body{display:flex;align-items:center;justify-content:center;background:#0f1115;color:#e8eaed;
font-family:system-ui,-apple-system,"Hiragino Sans","Noto Sans JP",sans-serif}
main{width:min(360px,calc(100% - 32px));text-align:center}
h1{margin:0 0 8px;font-size:20px}
.sub{margin:0 0 24px;color:#9aa0a6;font-size:14px}
.spinner{width:40px;height:40px;margin:0 auto 24px;border:4px solid #2b3038;border-top-color:#2fb3b3;
border-radius:50%;animation:spin 0.9s linear infinite}
.spinner[hidden]{display:none}
@keyframes spin{to{transform:rotate(360deg)}}
.actions{display:flex;flex-direction:column;gap:12px}
.primary,.cancel{display:block;padding:12px 16px;border-radius:10px;font-size:15px;font-weight:600;
text-decoration:none;cursor:pointer}
.primary{background:#1f8a8a;color:#fff;border:none}
.cancel{background:transparent;color:#e8eaed;border:1px solid #3c4049;font-family:inherit}
.status{margin:20px 0 0;color:#9aa0a6;font-size:13px}
`;

function script(appAddress: string, webAddress: string): string {
	return `(function () {
	var appOpened = false;
	var statusLine = document.getElementById('status');
	var spinner = document.getElementById('spinner');
	window.addEventListener('blur', function () {
		appOpened = true;
		statusLine.textContent = 'アプリが開きました';
		spinner.hidden = true;
	});
	window.addEventListener('pagehide', function () {
		appOpened = true;
	});
	document.addEventListener('visibilitychange', function () {
		if (document.hidden) appOpened = true;
	});
	document.getElementById('cancel').addEventListener('click', function () {
		window.close();
	});
	window.location.href = ${scriptString(appAddress)};
	setTimeout(function () {
		if (appOpened) return;
		statusLine.textContent = 'アプリが見つかりませんでした。Web版に移動します...';
		spinner.hidden = true;
		setTimeout(function () {
			if (!appOpened) window.location.href = ${scriptString(webAddress)};
		}, ${WEB_FALLBACK_DELAY_MS});
	}, ${APP_WAIT_MS});
})();`;
}

/** The whole page as one self-contained HTML document. */
export function openingPageHtml(target: ShareTarget, appAddress: string, webAddress: string): string {
	const heading = escapeHtml(`${target.name}を開いています...`);
	return `<!doctype html>
<html lang="ja">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<meta name="color-scheme" content="dark">
<title>${heading}</title>
<style>${STYLE}</style>
</head>
<body>
<main>
<h1>${heading}</h1>
<p class="sub">テキストはクリップボードにコピー済みです</p>
<div id="spinner" class="spinner" role="progressbar" aria-label="${heading}"></div>
<div class="actions">
<a class="primary" href="${escapeHtml(webAddress)}">Web版を開く</a>
<button id="cancel" class="cancel" type="button">キャンセル</button>
</div>
<p id="status" class="status" role="status">アプリを確認中...</p>
</main>
<script>${script(appAddress, webAddress)}</script>
</body>
</html>
`;
}
