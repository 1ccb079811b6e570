#include "plugins/floor_share/floor_policy.hpp"

namespace quillet::plugins::floor_share {

app::ContentSecurityPolicy floor_page_policy() {
  return app::ContentSecurityPolicy({
      {"default-src", {"'none'"}},
      {"script-src", {"'self'"}},
      {"style-src", {"'self'"}},
      {"img-src", {"'self'"}},
      {"font-src", {"'self'"}},
      {"connect-src", {"'self'"}},
      {"frame-ancestors", {"'none'"}},
      {"base-uri", {"'none'"}},
      {"form-action", {"'none'"}},
  });
}

}  // namespace quillet::plugins::floor_share
