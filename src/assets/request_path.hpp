#pragma once

#include <string>
#include <string_view>

#include "assets/bundle.hpp"

namespace quillet::assets {

// The path of a request without its query and fragment: "/app?page=timer" → "/app".
std::string_view request_path(std::string_view path_and_query) noexcept;

// The page that answers a path the bundle has no file for; the UI's router shows its error page.
inline constexpr std::string_view fallback_page = "/404.html";

// The asset that answers a request path: the name itself, then name + ".html",
// then name + "/index.html", then the fallback page, so every path gets a page.
// nullptr only when the bundle has no fallback page at all.
const BundleEntry* resolve(const AssetBundle& bundle, std::string_view path);

}  // namespace quillet::assets
