/*
 * Finds the user's data folder from environment variables, and this PC's IPv4 address by matching
 * the kernel's routing table against the interface list. Nothing is cached, so each call looks
 * again.
 */
#include "platform/paths.hpp"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace korvane::platform {

std::filesystem::path app_data_dir() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  // A relative XDG_DATA_HOME counts as unset, and HOME decides.
  if (xdg && *xdg && std::filesystem::path(xdg).is_absolute()) return std::filesystem::path(xdg) / kAppIdentifier;
  const char* home = std::getenv("HOME");
  if (home && *home) return std::filesystem::path(home) / ".local" / "share" / kAppIdentifier;
  throw std::runtime_error("unknown path");
}

std::string find_local_ip() {
  // Interfaces that carry a default route, in routing-table order.
  std::vector<std::string> interfaces;
  {
    std::ifstream route("/proc/net/route");
    std::string line;
    std::getline(route, line);  // header
    while (std::getline(route, line)) {
      std::istringstream fields(line);
      std::string iface, destination;
      if (fields >> iface >> destination && destination == "00000000") interfaces.push_back(iface);
    }
  }
  if (interfaces.empty()) return "127.0.0.1";
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return "127.0.0.1";
  std::string found;
  // An interface without an IPv4 address leaves found empty, so the next one with a default route
  // is tried.
  for (const auto& wanted : interfaces) {
    for (ifaddrs* a = list; a && found.empty(); a = a->ifa_next) {
      // ifa_addr can be null, so it is tested before its family is read.
      if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET || !a->ifa_name || wanted != a->ifa_name) continue;
      char buf[INET_ADDRSTRLEN] = {};
      auto* sin = reinterpret_cast<sockaddr_in*>(a->ifa_addr);
      if (inet_ntop(AF_INET, &sin->sin_addr, buf, sizeof buf)) found = buf;
    }
    if (!found.empty()) break;
  }
  freeifaddrs(list);
  return found.empty() ? "127.0.0.1" : found;
}

}  // namespace korvane::platform
