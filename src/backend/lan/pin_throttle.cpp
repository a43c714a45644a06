#include "backend/lan/pin_throttle.hpp"

#include <algorithm>

namespace korvane::lan {

void PinThrottle::prune(Clock::time_point now) {
  while (!all_.empty() && now - all_.front() >= limits_.global_window) all_.pop_front();
  for (auto it = by_address_.begin(); it != by_address_.end();) {
    auto& q = it->second;
    while (!q.empty() && now - q.front() >= limits_.address_window) q.pop_front();
    it = q.empty() ? by_address_.erase(it) : std::next(it);
  }
}

std::optional<PinThrottle::Ticket> PinThrottle::admit(const std::string& client, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  prune(now);
  auto found = by_address_.find(client);
  if (found != by_address_.end() && static_cast<int>(found->second.size()) >= limits_.address_failures) {
    return std::nullopt;
  }
  const int over = static_cast<int>(all_.size()) - limits_.free_failures;
  if (over >= 0) {
    if (now < next_check_) return std::nullopt;
    const auto cap = limits_.max_spacing;
    const auto spacing = over >= 30 ? cap : std::min<std::chrono::seconds>(cap, std::chrono::seconds(1LL << over));
    next_check_ = now + spacing;
  }
  by_address_[client].push_back(now);
  all_.push_back(now);
  return Ticket{client, now};
}

void PinThrottle::settle(const Ticket& ticket, bool matched) {
  if (!matched) return;
  std::lock_guard lock(mutex_);
  by_address_.erase(ticket.client);
  if (auto it = std::find(all_.begin(), all_.end(), ticket.at); it != all_.end()) all_.erase(it);
}

}  // namespace korvane::lan
