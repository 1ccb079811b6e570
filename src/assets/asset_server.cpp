#include "assets/asset_server.hpp"

#include "assets/content_type.hpp"
#include "assets/html_page.hpp"
#include "assets/request_path.hpp"

namespace quillet::assets {

Result<AssetResponse> AssetServer::respond(std::string_view path) const {
  const BundleEntry* entry = resolve(bundle_, path);
  if (entry == nullptr) return Error{"the asset bundle has no " + std::string(fallback_page)};
  auto bytes = bundle_.decompress(*entry);
  if (!bytes) return Error{bytes.error().message + ": " + std::string(entry->path)};

  AssetResponse response{std::string(entry->path), std::string(content_type(entry->path, *bytes)), {}, std::nullopt};
  if (!entry->path.ends_with(".html")) {
    response.body = std::move(*bytes);
    return response;
  }
  const auto hashes = bundle_.script_hashes(entry->path);
  const std::string_view page(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  auto prepared = prepare_html(page, policy_, hashes, nonces_);
  response.body.assign(prepared.html.begin(), prepared.html.end());
  response.content_security_policy = std::move(prepared.content_security_policy);
  return response;
}

}  // namespace quillet::assets
