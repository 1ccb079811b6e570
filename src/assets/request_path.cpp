#include "assets/request_path.hpp"

namespace quillet::assets {

std::string_view request_path(std::string_view path_and_query) noexcept {
  return path_and_query.substr(0, path_and_query.find_first_of("?#"));
}

const BundleEntry* resolve(const AssetBundle& bundle, std::string_view path) {
  path = request_path(path);
  if (path.ends_with('/')) path.remove_suffix(1);
  const std::string name = path.empty() ? "/index.html" : (path.starts_with('/') ? "" : "/") + std::string(path);

  for (const std::string_view suffix : {"", ".html", "/index.html"}) {
    if (const auto* entry = bundle.find(name + std::string(suffix))) return entry;
  }
  return bundle.find(fallback_page);
}

}  // namespace quillet::assets
