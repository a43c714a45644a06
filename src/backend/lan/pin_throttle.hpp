#pragma once
// Limits kiosk PIN guessing over the network. A check is admitted and counted as a failure in one
// step, so parallel requests cannot slip past the limits; a check that matches takes its failure back.
//
// Two limits apply:
// - per client address: after `address_failures` failures within `address_window`, further checks
//   from that address are refused unchecked until the oldest counted failure leaves the window;
// - over all addresses: beyond `free_failures` failures within `global_window`, checks are spaced
//   out, one at most every 2^(failures - free_failures) seconds, capped at `max_spacing`; a check that
//   comes before its time is refused unchecked. So many addresses together still guess slowly.
#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace korvane::lan {

class PinThrottle {
 public:
  using Clock = std::chrono::steady_clock;
  struct Limits {
    int address_failures = 5;
    std::chrono::seconds address_window = std::chrono::minutes(5);
    int free_failures = 20;
    std::chrono::seconds global_window = std::chrono::hours(1);
    std::chrono::seconds max_spacing = std::chrono::seconds(60);
  };
  // An admitted check, to be settled once its outcome is known.
  struct Ticket {
    std::string client;
    Clock::time_point at;
  };

  PinThrottle() : PinThrottle(Limits{}) {}
  explicit PinThrottle(Limits limits) : limits_(limits) {}

  // Admits a check from `client` and counts it as a failure, or answers none when the check must be
  // refused unchecked.
  std::optional<Ticket> admit(const std::string& client, Clock::time_point now = Clock::now());
  // Settles an admitted check: a match takes its counted failure back and clears the address.
  void settle(const Ticket& ticket, bool matched);

 private:
  void prune(Clock::time_point now);
  std::mutex mutex_;
  Limits limits_;
  std::map<std::string, std::deque<Clock::time_point>> by_address_;
  std::deque<Clock::time_point> all_;  // every counted failure, oldest first
  Clock::time_point next_check_{};     // spaced checks: none admitted before this
};

}  // namespace korvane::lan
