#include "app/policy.hpp"

#include <algorithm>


namespace quillet::app {
namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

std::vector<std::string> split_words(std::string_view text) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && is_space(text[i])) ++i;
    const std::size_t start = i;
    while (i < text.size() && !is_space(text[i])) ++i;
    if (i > start) words.emplace_back(text.substr(start, i - start));
  }
  return words;
}

}  // namespace

ContentSecurityPolicy ContentSecurityPolicy::parse(std::string_view text) {
  std::vector<Directive> directives;
  while (!text.empty()) {
    const std::size_t semicolon = text.find(';');
    auto words = split_words(text.substr(0, semicolon));
    if (!words.empty()) {
      Directive directive{std::move(words.front()), {}};
      directive.sources.assign(std::make_move_iterator(words.begin() + 1), std::make_move_iterator(words.end()));
      directives.push_back(std::move(directive));
    }
    if (semicolon == std::string_view::npos) break;
    text.remove_prefix(semicolon + 1);
  }
  return ContentSecurityPolicy(std::move(directives));
}

std::string ContentSecurityPolicy::to_header() const {
  std::string header;
  for (const auto& directive : directives_) {
    if (!header.empty()) header += "; ";
    header += directive.name;
    for (const auto& source : directive.sources) {
      header += ' ';
      header += source;
    }
  }
  return header;
}

const ContentSecurityPolicy::Directive* ContentSecurityPolicy::find(std::string_view name) const noexcept {
  const auto it = std::find_if(directives_.begin(), directives_.end(), [&](const auto& d) { return d.name == name; });
  return it == directives_.end() ? nullptr : &*it;
}

ContentSecurityPolicy::Directive& ContentSecurityPolicy::directive(std::string_view name) {
  const auto it = std::find_if(directives_.begin(), directives_.end(), [&](const auto& d) { return d.name == name; });
  if (it != directives_.end()) return *it;
  return directives_.emplace_back(Directive{std::string(name), {}});
}

void ContentSecurityPolicy::ensure_source(std::string_view name, std::string_view source) {
  auto& sources = directive(name).sources;
  if (std::find(sources.begin(), sources.end(), source) == sources.end()) sources.emplace_back(source);
}

void ContentSecurityPolicy::append_source(std::string_view name, std::string_view source) {
  directive(name).sources.emplace_back(source);
}

ContentSecurityPolicy app_policy(const BuildSettings& settings) {
  std::vector<std::string> connect = {"'self'", "ipc:", "http://ipc.localhost", std::string(settings.product_site_origin)};
  for (const auto host : settings.crash_report_hosts) connect.emplace_back(host);
  return ContentSecurityPolicy({
      {"default-src", {"'self'"}},
      // WebAssembly compilation only (the pairings page's QR decoder); eval stays blocked.
      {"script-src", {"'self'", "'wasm-unsafe-eval'"}},
      {"style-src", {"'self'", "'unsafe-inline'"}},
      {"img-src", {"'self'", "data:", "asset:", "http://asset.localhost"}},
      {"font-src", {"'self'"}},
      {"connect-src", std::move(connect)},
      {"frame-src", {std::string(settings.card_database_origin)}},
      {"media-src", {"'self'"}},
      {"worker-src", {"'self'"}},
      {"manifest-src", {"'self'"}},
      {"frame-ancestors", {"'none'"}},
  });
}

}  // namespace quillet::app
