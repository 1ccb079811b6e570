#include "platform/gtk/bridge_host.hpp"

#include <cstdio>
#include <memory>
#include <string_view>

#include "bridge/message.hpp"
#include "bridge/scripts.hpp"

namespace quillet::gtk {
namespace {

struct ReplyUnref {
  void operator()(WebKitScriptMessageReply* reply) const noexcept { webkit_script_message_reply_unref(reply); }
};

struct UserScriptUnref {
  void operator()(WebKitUserScript* script) const noexcept { webkit_user_script_unref(script); }
};

// Holds the page's reply slot (and the script context the answer is made in)
// for commands that answer later.
struct PendingReply {
  std::unique_ptr<WebKitScriptMessageReply, ReplyUnref> reply;
  ObjectPtr<JSCContext> context;

  void answer(const bridge::CommandResult& result) const {
    if (!result) {
      webkit_script_message_reply_return_error_message(reply.get(), result.error().message.c_str());
      return;
    }
    const std::string text = result.value().dump();
    auto value = ObjectPtr<JSCValue>::adopt(jsc_value_new_string(context.get(), text.c_str()));
    webkit_script_message_reply_return_value(reply.get(), value.get());
  }
};

void add_script(WebKitUserContentManager* manager, const std::string& source, const char* world,
                const char* const* allow_list) {
  constexpr auto frames = WEBKIT_USER_CONTENT_INJECT_TOP_FRAME;
  constexpr auto when = WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START;
  // The page's own world has no name: it needs the plain constructor.
  const std::unique_ptr<WebKitUserScript, UserScriptUnref> script(
      world != nullptr ? webkit_user_script_new_for_world(source.c_str(), frames, when, world, allow_list, nullptr)
                       : webkit_user_script_new(source.c_str(), frames, when, allow_list, nullptr));
  webkit_user_content_manager_add_script(manager, script.get());
}

}  // namespace

BridgeHost::BridgeHost(WebKitWebView* view, WebKitUserContentManager* manager, const bridge::Router& router,
                       const bridge::RunKey& key, std::string window_label, std::string app_origin)
    : view_(view), router_(router), key_(key), window_label_(std::move(window_label)), app_origin_(std::move(app_origin)) {
  const std::string world(bridge::bridge_world);
  const std::string handler(bridge::message_handler_name);
  const std::string pattern = app_origin_ + "/*";
  const char* const allow_list[] = {pattern.c_str(), nullptr};

  webkit_user_content_manager_register_script_message_handler_with_reply(manager, handler.c_str(), world.c_str());
  const std::string signal = "script-message-with-reply-received::" + handler;
  message_ = SignalConnection(manager, signal.c_str(), G_CALLBACK(on_message), this);

  // The bridge world first, so that the page world's first call finds its listener.
  add_script(manager, bridge::bridge_world_script(key_), world.c_str(), allow_list);
  add_script(manager, bridge::page_world_script(), nullptr, allow_list);
}

bool BridgeHost::on_app_origin() const {
  const char* uri = webkit_web_view_get_uri(view_);
  const std::string_view text = uri != nullptr ? uri : "";
  return text.starts_with(app_origin_) && (text.size() == app_origin_.size() || text[app_origin_.size()] == '/');
}

gboolean BridgeHost::on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                gpointer self) {
  auto* host = static_cast<BridgeHost*>(self);
  auto pending = std::make_shared<PendingReply>(
      PendingReply{std::unique_ptr<WebKitScriptMessageReply, ReplyUnref>(webkit_script_message_reply_ref(reply)),
                   ObjectPtr<JSCContext>::add_ref(jsc_value_get_context(value))});

  if (!jsc_value_is_string(value)) {
    pending->answer(Error{"bridge message refused"});
    return TRUE;
  }
  const CharPtr text(jsc_value_to_string(value));
  auto invocation = bridge::parse_message(text.get(), host->key_);
  if (!invocation) {
    pending->answer(invocation.error());
    return TRUE;
  }
  const bridge::CallSite site{host->window_label_,
                              host->on_app_origin() ? bridge::OriginKind::local : bridge::OriginKind::remote};
  host->router_.invoke(*invocation, site, [pending](bridge::CommandResult result) { pending->answer(result); });
  return TRUE;
}

void add_page_script(WebKitUserContentManager* manager, const std::string& source, const std::string& app_origin) {
  const std::string pattern = app_origin + "/*";
  const char* const allow_list[] = {pattern.c_str(), nullptr};
  add_script(manager, source, nullptr, allow_list);
}

void BridgeHost::send_channel_item(const nlohmann::json& item) {
  // A JSON string literal is a valid script string literal.
  const std::string script = "globalThis.__quilletChannelMessage(" + nlohmann::json(item.dump()).dump() + ")";
  const std::string world(bridge::bridge_world);
  webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()), world.c_str(),
                                      nullptr, nullptr, nullptr, nullptr);
}

}  // namespace quillet::gtk
