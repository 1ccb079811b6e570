#include "bridge/scripts.hpp"

namespace quillet::bridge {
namespace {

// Events on the document carry JSON text between the two worlds: objects do
// not cross worlds, strings do.
constexpr std::string_view bridge_world_source = R"js((() => {
  "use strict";
  const KEY = "@KEY@";
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.quillet;
  const send = (type, detail) =>
    document.dispatchEvent(new CustomEvent(type, { detail: JSON.stringify(detail) }));
  const answer = (id, ok, value) => send("quillet:reply", { id, ok, value });
  document.addEventListener("quillet:invoke", (event) => {
    let request;
    try {
      request = JSON.parse(event.detail);
    } catch (_) {
      return;
    }
    if (!request || typeof request.id !== "number") return;
    if (!handler) {
      answer(request.id, false, "the native bridge is not available");
      return;
    }
    let message;
    try {
      message = JSON.stringify({ key: KEY, cmd: request.cmd, args: request.args });
    } catch (error) {
      answer(request.id, false, String(error));
      return;
    }
    handler.postMessage(message).then(
      (text) => {
        let value = null;
        try {
          value = JSON.parse(text);
        } catch (_) {}
        answer(request.id, true, value);
      },
      (error) => answer(request.id, false, typeof error === "string" ? error : String((error && error.message) || error)),
    );
  });
  globalThis.__quilletChannelMessage = (text) => {
    document.dispatchEvent(new CustomEvent("quillet:channel", { detail: text }));
  };
  // The two worlds' scripts run in no fixed order: announce readiness now and
  // again whenever the page world says it has started.
  const ready = () => document.dispatchEvent(new CustomEvent("quillet:ready", { detail: "" }));
  document.addEventListener("quillet:hello", ready);
  ready();
})();
)js";

constexpr std::string_view page_world_source = R"js((() => {
  "use strict";
  if (window.__QUILLET__) return;
  let nextId = 1;
  let nextChannel = 1;
  const pending = new Map();
  const channels = new Map();

  document.addEventListener("quillet:reply", (event) => {
    let reply;
    try {
      reply = JSON.parse(event.detail);
    } catch (_) {
      return;
    }
    const waiting = reply && pending.get(reply.id);
    if (!waiting) return;
    pending.delete(reply.id);
    if (reply.ok) waiting.resolve(reply.value);
    else waiting.reject(new Error(String(reply.value)));
  });

  // Progress messages arrive numbered 0, 1, 2 …, and the end marker takes the number after the
  // last. Each channel hands them on strictly in order and each number once; a message at or past
  // the end marker, a second end marker and a number that is not a whole one are dropped. The
  // channel is gone once everything before its end is out.
  class Channel {
    constructor(onmessage) {
      this.id = nextChannel++;
      this.onmessage = onmessage || (() => {});
      this.next = 0;
      this.waiting = new Map();
      this.endAt = null;
      channels.set(this.id, this);
    }
    receive(item) {
      const index = item.index;
      if (!Number.isSafeInteger(index) || index < this.next) return;
      if (item.end) {
        if (this.endAt !== null) return;
        this.endAt = index;
        for (const early of this.waiting.keys()) if (early >= index) this.waiting.delete(early);
      } else {
        if ((this.endAt !== null && index >= this.endAt) || this.waiting.has(index)) return;
        this.waiting.set(index, item.message);
      }
      while (this.waiting.has(this.next)) {
        const message = this.waiting.get(this.next);
        this.waiting.delete(this.next);
        this.next += 1;
        try {
          this.onmessage(message);
        } catch (error) {
          console.error("[bridge] channel handler failed", error);
        }
      }
      if (this.endAt !== null && this.next >= this.endAt) channels.delete(this.id);
    }
    toJSON() {
      return { __channel__: this.id };
    }
  }

  document.addEventListener("quillet:channel", (event) => {
    let item;
    try {
      item = JSON.parse(event.detail);
    } catch (_) {
      return;
    }
    const channel = item && channels.get(item.id);
    if (channel) channel.receive(item);
  });

  // Calls made before the bridge world has answered wait for it.
  let bridgeReady = false;
  const queued = [];
  const post = (detail) => document.dispatchEvent(new CustomEvent("quillet:invoke", { detail }));
  document.addEventListener("quillet:ready", () => {
    if (bridgeReady) return;
    bridgeReady = true;
    for (const detail of queued.splice(0)) post(detail);
  });
  document.dispatchEvent(new CustomEvent("quillet:hello", { detail: "" }));

  const invoke = (cmd, args) =>
    new Promise((resolve, reject) => {
      const id = nextId++;
      let detail;
      try {
        detail = JSON.stringify({ id, cmd: String(cmd), args: args === undefined ? {} : args });
      } catch (error) {
        reject(error);
        return;
      }
      pending.set(id, { resolve, reject });
      if (bridgeReady) post(detail);
      else queued.push(detail);
    });

  // Every change to the page's store also goes to the shell's journal at once: the store itself
  // reaches the disk only about half a second after a change. A change the journal can't take
  // (too large for the bridge) is marked there as unknown, so no older value is played back.
  let pageStore = null;
  try {
    pageStore = window.localStorage;
  } catch (_) {}
  if (pageStore) {
    const journal = (key, change) =>
      invoke("plugin:storage|journal", change).catch(() =>
        invoke("plugin:storage|journal", { key, forget: true }).catch(() => {}),
      );
    const proto = Storage.prototype;
    const { setItem, removeItem, clear } = proto;
    const wrap = (name, run) =>
      Object.defineProperty(proto, name, { value: run, configurable: true, writable: true, enumerable: true });
    wrap("setItem", function (key, value) {
      setItem.call(this, key, value);
      if (this === pageStore) journal(String(key), { key: String(key), value: String(value) });
    });
    wrap("removeItem", function (key) {
      removeItem.call(this, key);
      if (this === pageStore) journal(String(key), { key: String(key), value: null });
    });
    wrap("clear", function () {
      const keys = this === pageStore ? Array.from({ length: this.length }, (_, i) => this.key(i)) : [];
      clear.call(this);
      for (const key of keys) journal(key, { key, value: null });
    });
  }

  Object.defineProperty(window, "__QUILLET__", {
    value: Object.freeze({ invoke, Channel }),
    enumerable: false,
    configurable: false,
    writable: false,
  });

  // Web links meant for a new window, or clicked with Ctrl or Shift, open in the default handler.
  const externalSchemes = new Set(["http:", "https:", "mailto:", "tel:"]);
  window.addEventListener("click", (event) => {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    const anchor = event.target instanceof Element ? event.target.closest("a") : null;
    if (!anchor) return;
    const href = anchor.getAttribute("href");
    if (!href) return;
    if (anchor.target !== "_blank" && !event.ctrlKey && !event.shiftKey) return;
    let url;
    try {
      url = new URL(anchor.href, document.baseURI);
    } catch (_) {
      return;
    }
    if (!externalSchemes.has(url.protocol)) return;
    event.preventDefault();
    invoke("plugin:opener|open_url", { url: url.href }).catch((error) =>
      console.error("[opener] open_url failed", error),
    );
  });

  // Notifications go to the system through the shell. Whether the page may post them is the
  // platform's answer, read at start and again when the page asks; "default" until it comes.
  let permission = "default";
  const fromAnswer = (answer) => (answer === "prompt" || answer === "prompt-with-rationale" ? "default" : String(answer));
  class ShellNotification extends EventTarget {
    constructor(title, options) {
      super();
      if (arguments.length === 0) throw new TypeError("Notification needs a title");
      const given = options && typeof options === "object" ? options : {};
      this.title = String(title);
      this.body = given.body === undefined ? "" : String(given.body);
      this.onerror = null;
      this.onshow = null;
      invoke("plugin:notification|notify", { options: { ...given, title: this.title } }).then(
        () => this.dispatch("show"),
        (error) => {
          console.error("[notification] notify failed", error);
          this.dispatch("error", error);
        },
      );
    }
    dispatch(type, error) {
      const event = new Event(type);
      if (error) event.error = error;
      this.dispatchEvent(event);
      const handler = this["on" + type];
      if (typeof handler === "function") handler.call(this, event);
    }
    close() {}
    static get permission() {
      return permission;
    }
    static async requestPermission(callback) {
      const answer = fromAnswer(await invoke("plugin:notification|request_permission", {}));
      permission = answer;
      if (typeof callback === "function") callback(answer);
      return answer;
    }
  }
  Object.defineProperty(window, "Notification", { value: ShellNotification, configurable: true, writable: false });
  invoke("plugin:notification|is_permission_granted", {}).then(
    (granted) => {
      if (granted === true) permission = "granted";
      else if (granted === false) permission = "denied";
    },
    () => {},
  );
})();
)js";

}  // namespace

std::string bridge_world_script(const RunKey& key) {
  std::string script(bridge_world_source);
  constexpr std::string_view marker = "@KEY@";
  script.replace(script.find(marker), marker.size(), key.text());
  return script;
}

std::string page_world_script() { return std::string(page_world_source); }

}  // namespace quillet::bridge
