#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>

#include "platform/gtk/glib_ptr.hpp"

namespace quillet::gtk {

// Lets pages use a camera at all; the permission itself is answered by answer_user_media.
void enable_media_capture(WebKitSettings* settings);

// Answers a camera or microphone request (true), or leaves any other request to the caller (false).
bool answer_user_media(WebKitWebView* view, WebKitPermissionRequest* request);

// The program has one window: a page (or a frame in it) that opens a new one hands its http or
// https address to `open_outside` instead, and no window is created.
class PopupHandoff {
 public:
  PopupHandoff(WebKitWebView* view, std::function<void(const std::string&)> open_outside);
  PopupHandoff(const PopupHandoff&) = delete;
  PopupHandoff& operator=(const PopupHandoff&) = delete;

 private:
  static GtkWidget* on_create(WebKitWebView* view, WebKitNavigationAction* action, gpointer self);

  std::function<void(const std::string&)> open_outside_;
  SignalConnection create_;
};

}  // namespace quillet::gtk
