#pragma once

#include <webkit2/webkit2.h>

#include <nlohmann/json.hpp>
#include <string>

#include "bridge/router.hpp"
#include "bridge/run_key.hpp"
#include "platform/gtk/glib_ptr.hpp"

namespace quillet::gtk {

// Connects the page of one web view to the router: injects the bridge, link
// and notification scripts into the top frame of the app origin, receives the
// bridge's messages and answers them.
class BridgeHost {
 public:
  BridgeHost(WebKitWebView* view, WebKitUserContentManager* manager, const bridge::Router& router,
             const bridge::RunKey& key, std::string window_label, std::string app_origin);
  BridgeHost(const BridgeHost&) = delete;
  BridgeHost& operator=(const BridgeHost&) = delete;

  // Sends one numbered channel item to the page.
  void send_channel_item(const nlohmann::json& item);

 private:
  static gboolean on_message(WebKitUserContentManager* manager, JSCValue* value, WebKitScriptMessageReply* reply,
                             gpointer self);
  bool on_app_origin() const;

  WebKitWebView* view_;
  const bridge::Router& router_;
  const bridge::RunKey& key_;
  std::string window_label_;
  std::string app_origin_;
  SignalConnection message_;
};

// Adds a script to the page's own world in the top frame of the app origin, run as each page
// starts; scripts added before the bridge run before it.
void add_page_script(WebKitUserContentManager* manager, const std::string& source, const std::string& app_origin);

}  // namespace quillet::gtk
