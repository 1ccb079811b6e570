#pragma once

#include "app/policy.hpp"

namespace quillet::plugins::floor_share {

// The floor page's own policy, stricter than the app's: nothing but its own scripts, styles, fonts
// and images, requests only back to the server it came from, and no framing, base or form target.
// Serving the page adds the hashes of its inline bootstrap and the nonces of its inline styles.
app::ContentSecurityPolicy floor_page_policy();

}  // namespace quillet::plugins::floor_share
