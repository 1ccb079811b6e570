#pragma once

#include <string>
#include <vector>

namespace quillet::gtk {

// Every non-loopback IPv4 address of the machine's interfaces that are up, the likeliest for a
// phone on the same network first; empty when the machine is on no network.
std::vector<std::string> shareable_ipv4_addresses();

}  // namespace quillet::gtk
