// Any page text: every nonce placeholder is replaced, and the policy names each nonce it received.
#include <string>
#include <vector>

#include "app/build_settings.hpp"
#include "app/policy.hpp"
#include "assets/html_page.hpp"
#include "fuzz_input.hpp"

using namespace quillet;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const app::ContentSecurityPolicy policy = app::app_policy(app::build_settings());
  static constexpr std::string_view hashes[] = {"'sha256-AAAA'"};
  std::vector<std::string> drawn;
  const auto prepared = assets::prepare_html(fuzz::as_text(data, size), policy, hashes, [&drawn] {
    drawn.push_back("fuzznonce" + std::to_string(drawn.size()));
    return drawn.back();
  });
  if (prepared.html.find(assets::style_nonce_placeholder) != std::string::npos ||
      prepared.html.find(assets::script_nonce_placeholder) != std::string::npos) {
    fuzz::broken("a nonce placeholder is left in the page");
  }
  for (const auto& nonce : drawn) {
    if (prepared.content_security_policy.find("'nonce-" + nonce + "'") == std::string::npos) {
      fuzz::broken("a nonce in the page is missing from its policy");
    }
  }
  return 0;
}
