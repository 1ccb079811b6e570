#include "platform/gtk/page_requests.hpp"

#include <cstdio>

#include "app/page_requests.hpp"

namespace quillet::gtk {

void enable_media_capture(WebKitSettings* settings) {
  // Off by default: without it the page has no navigator.mediaDevices, so the pairings scan
  // can never reach a camera and every scan ends in the camera message.
  webkit_settings_set_enable_media_stream(settings, TRUE);
}

bool answer_user_media(WebKitWebView* view, WebKitPermissionRequest* request) {
  if (!WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) return false;
  auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
  const app::UserMediaAsk ask{
      .video = webkit_user_media_permission_is_for_video_device(media) != FALSE,
      .audio = webkit_user_media_permission_is_for_audio_device(media) != FALSE,
      .display = webkit_user_media_permission_is_for_display_device(media) != FALSE,
  };
  // The request does not say which frame asked. The view's address is the main frame's, which the
  // navigation policy keeps on the app; frames of other origins never get this far, because the
  // camera's permissions policy defaults to the page's own origin and no frame of ours delegates it.
  const char* page = webkit_web_view_get_uri(view);
  if (app::allows_user_media(page != nullptr ? page : "", ask)) {
    webkit_permission_request_allow(request);
  } else {
    std::fprintf(stderr, "[shell] refused capture for %s\n", page != nullptr ? page : "(no page)");
    webkit_permission_request_deny(request);
  }
  return true;
}

PopupHandoff::PopupHandoff(WebKitWebView* view, std::function<void(const std::string&)> open_outside)
    : open_outside_(std::move(open_outside)), create_(view, "create", G_CALLBACK(on_create), this) {}

GtkWidget* PopupHandoff::on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer self) {
  // A link clicked with Meta or Alt held is left to the web view, as the app page's own link
  // handler leaves it: the user asked for something other than opening it.
  constexpr guint held_aside = GDK_META_MASK | GDK_SUPER_MASK | GDK_MOD1_MASK;
  if ((webkit_navigation_action_get_modifiers(action) & held_aside) != 0) return nullptr;
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (uri != nullptr && app::opens_outside(uri)) static_cast<PopupHandoff*>(self)->open_outside_(uri);
  return nullptr;  // no second window
}

}  // namespace quillet::gtk
