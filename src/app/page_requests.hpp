#pragma once

#include <string_view>

namespace quillet::app {

// What a page asks of the capture devices.
struct UserMediaAsk {
  bool video = false;
  bool audio = false;
  bool display = false;
};

// The camera is for the app's own page (the pairings scan) and nothing else: no other origin, no
// microphone and no screen capture, which the app never asks for.
bool allows_user_media(std::string_view page_uri, UserMediaAsk ask);

// Addresses a page may hand to the default browser by opening a new window: http and https only.
bool opens_outside(std::string_view uri);

}  // namespace quillet::app
