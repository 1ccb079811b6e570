#pragma once

#include <string>
#include <vector>

namespace quillet::plugins::floor_share {

struct InterfaceAddress {
  std::string interface_name;  // "wlp2s0", "docker0"
  std::string ipv4;            // dotted
  bool loopback = false;
};

// The addresses to show for the floor page, the likeliest for a phone in the hall first (the panel's
// QR code takes the first): the machine's own network interfaces, then link-local ones, then virtual
// bridges and tunnels, which phones cannot reach. Loopback and repeats are left out.
std::vector<std::string> shareable_addresses(const std::vector<InterfaceAddress>& found);

}  // namespace quillet::plugins::floor_share
