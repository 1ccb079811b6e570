#include "platform/gtk/interface_addresses.hpp"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <array>
#include <cstring>
#include <memory>

#include "plugins/floor_share/shareable_addresses.hpp"

namespace quillet::gtk {
namespace {

struct FreeInterfaceAddresses {
  void operator()(ifaddrs* list) const noexcept { freeifaddrs(list); }
};

}  // namespace

std::vector<std::string> shareable_ipv4_addresses() {
  ifaddrs* raw = nullptr;
  if (getifaddrs(&raw) != 0) return {};
  const std::unique_ptr<ifaddrs, FreeInterfaceAddresses> list(raw);

  std::vector<plugins::floor_share::InterfaceAddress> found;
  for (const ifaddrs* entry = list.get(); entry != nullptr; entry = entry->ifa_next) {
    if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET || (entry->ifa_flags & IFF_UP) == 0) continue;
    // An AF_INET entry holds a sockaddr_in; copied out rather than cast, for alignment's sake.
    sockaddr_in ipv4{};
    std::memcpy(&ipv4, entry->ifa_addr, sizeof ipv4);
    std::array<char, INET_ADDRSTRLEN> text{};
    if (inet_ntop(AF_INET, &ipv4.sin_addr, text.data(), text.size()) == nullptr) continue;
    found.push_back({entry->ifa_name != nullptr ? entry->ifa_name : "", text.data(), (entry->ifa_flags & IFF_LOOPBACK) != 0});
  }
  return plugins::floor_share::shareable_addresses(found);
}

}  // namespace quillet::gtk
