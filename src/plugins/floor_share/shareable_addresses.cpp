#include "plugins/floor_share/shareable_addresses.hpp"

#include <algorithm>
#include <string_view>

namespace quillet::plugins::floor_share {
namespace {

constexpr std::string_view virtual_interface_prefixes[] = {"docker", "br-", "virbr", "veth", "lxc", "lxd", "tun", "tap", "wg", "vmnet", "vboxnet", "zt"};

bool is_virtual(std::string_view name) {
  return std::any_of(std::begin(virtual_interface_prefixes), std::end(virtual_interface_prefixes),
                     [name](std::string_view prefix) { return name.starts_with(prefix); });
}

// 0: a network interface of the machine; 1: link-local; 2: virtual.
int rank(const InterfaceAddress& address) {
  if (is_virtual(address.interface_name)) return 2;
  if (address.ipv4.starts_with("169.254.")) return 1;
  return 0;
}

}  // namespace

std::vector<std::string> shareable_addresses(const std::vector<InterfaceAddress>& found) {
  std::vector<const InterfaceAddress*> kept;
  for (const auto& address : found) {
    if (address.loopback || address.ipv4.starts_with("127.")) continue;
    const bool repeated = std::any_of(kept.begin(), kept.end(), [&](const auto* k) { return k->ipv4 == address.ipv4; });
    if (!repeated) kept.push_back(&address);
  }
  std::stable_sort(kept.begin(), kept.end(), [](const auto* a, const auto* b) { return rank(*a) < rank(*b); });
  std::vector<std::string> addresses;
  for (const auto* address : kept) addresses.push_back(address->ipv4);
  return addresses;
}

}  // namespace quillet::plugins::floor_share
