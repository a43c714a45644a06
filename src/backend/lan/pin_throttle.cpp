/*
 * Decides whether a PIN check may run and which refusals get logged. admit records a failure
 * before the outcome is known; the caller then hands the ticket to settle, or to withdraw if no
 * check could be made. After a refusal, wait_after_refusal gives the delay and note_refusal the
 * rows to write, and remember_refusal_row brings back the number of a new row. One mutex guards
 * all of this state.
 */
#include "backend/lan/pin_throttle.hpp"

#include <algorithm>

namespace korvane::lan {

// Expects the caller to hold mutex_. Both queues are in time order, so only their fronts need
// testing.
void PinThrottle::prune(Clock::time_point now) {
  while (!all_.empty() && now - all_.front() >= limits_.global_window) all_.pop_front();
  for (auto it = by_address_.begin(); it != by_address_.end();) {
    auto& q = it->second;
    while (!q.empty() && now - q.front() >= limits_.address_window) q.pop_front();
    // Addresses with no failures left are dropped, so the map does not grow with every client ever
    // seen.
    it = q.empty() ? by_address_.erase(it) : std::next(it);
  }
}

std::optional<PinThrottle::Ticket> PinThrottle::admit(const std::string& client, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  prune(now);
  auto found = by_address_.find(client);
  // A refused check is not counted, so retrying early does not lengthen the wait.
  if (found != by_address_.end() && static_cast<int>(found->second.size()) >= limits_.address_failures) {
    return std::nullopt;
  }
  const int over = static_cast<int>(all_.size()) - limits_.free_failures;
  if (over >= 0) {
    if (now < next_check_) return std::nullopt;
    const auto cap = limits_.max_spacing;
    // With the default limits, 20 counted failures give 1 second, 23 give 8, and 26 would give 64
    // but are capped at 60. The test for 30 keeps the shift in range.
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
  // Only this ticket's entry leaves the global queue; earlier failures of the same address still
  // count there.
  if (auto it = std::find(all_.begin(), all_.end(), ticket.at); it != all_.end()) all_.erase(it);
}

void PinThrottle::withdraw(const Ticket& ticket) {
  std::lock_guard lock(mutex_);
  if (auto found = by_address_.find(ticket.client); found != by_address_.end()) {
    auto& failures = found->second;
    if (auto it = std::find(failures.begin(), failures.end(), ticket.at); it != failures.end()) failures.erase(it);
    if (failures.empty()) by_address_.erase(found);
  }
  if (auto it = std::find(all_.begin(), all_.end(), ticket.at); it != all_.end()) all_.erase(it);
}

std::chrono::seconds PinThrottle::wait_after_refusal(const std::string& client, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  prune(now);
  Clock::duration wait = now < next_check_ ? next_check_ - now : Clock::duration::zero();
  if (auto found = by_address_.find(client);
      found != by_address_.end() && static_cast<int>(found->second.size()) >= limits_.address_failures) {
    // With five failures, the oldest two minutes ago, and a five-minute window, the wait is three
    // minutes.
    wait = std::max(wait, found->second.front() + limits_.address_window - now);
  }
  return std::max(std::chrono::seconds(1), std::chrono::ceil<std::chrono::seconds>(wait));
}

std::vector<PinThrottle::RefusalWrite> PinThrottle::note_refusal(const std::string& client, std::int64_t minute,
                                                                 Clock::time_point now) {
  std::lock_guard lock(mutex_);
  std::vector<RefusalWrite> writes;
  if (minute != refusal_minute_) {
    // The last counts of the minute that ended.
    for (const auto& [address, r] : refusals_) {
      // Only rows whose number is known and whose stored count lags need a last write.
      if (r.row && r.count != r.written) writes.push_back(RefusalWrite{address, refusal_minute_, r.count, r.row});
    }
    refusals_.clear();
    refusal_minute_ = minute;
  }
  std::string address = client;
  if (!refusals_.count(address)) {
    const std::size_t named = refusals_.size() - refusals_.count("");
    // Once the named rows are used up, a new address is counted under the empty key, which is
    // itself left out of the limit.
    if (named >= limits_.logged_addresses) address.clear();
  }
  RefusalRow& r = refusals_[address];
  ++r.count;
  // The first refusal asks for a new row. Until its number is remembered, later ones are only
  // counted, so the same address and minute never ask for a second row.
  if (r.written == 0 || (r.row && now - r.written_at >= std::chrono::seconds(1))) {
    r.written = r.count;
    r.written_at = now;
    writes.push_back(RefusalWrite{address, minute, r.count, r.row});
  }
  return writes;
}

void PinThrottle::remember_refusal_row(const RefusalWrite& write, std::int64_t row) {
  std::lock_guard lock(mutex_);
  // The counts of an earlier minute are already cleared, so a late row number must not attach to
  // the current minute.
  if (write.minute != refusal_minute_) return;
  if (auto found = refusals_.find(write.address); found != refusals_.end()) found->second.row = row;
}

}  // namespace korvane::lan
