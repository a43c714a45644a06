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
//
// Refused checks are logged in bounded form: one row per address and minute that counts them (beyond
// `logged_addresses` addresses in a minute, one more row counts the rest), its count rewritten at most
// once a second, and last when the next minute's first refusal comes. The throttle keeps the counts and
// which row holds which; the caller writes the rows.
#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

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
    std::size_t logged_addresses = 32;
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
  // Takes back the failure an admitted check counted when the check could not be made (the stored PIN
  // could not be read); the address's other failures stay counted.
  void withdraw(const Ticket& ticket);
  // How long a check refused now from `client` should wait before the next try (at least one second).
  std::chrono::seconds wait_after_refusal(const std::string& client, Clock::time_point now = Clock::now());

  // A log row to write: `count` refusals from `address` (empty for the addresses beyond the logged ones)
  // in `minute`, into `row`, or into a new row when there is none yet.
  struct RefusalWrite {
    std::string address;
    std::int64_t minute;
    std::int64_t count;
    std::optional<std::int64_t> row;
  };
  // Counts a refused check from `client` in `minute` (any number that changes once a minute) and answers
  // the rows to write now.
  std::vector<RefusalWrite> note_refusal(const std::string& client, std::int64_t minute,
                                         Clock::time_point now = Clock::now());
  // The new row written for `write`: later counts of its address and minute go to it.
  void remember_refusal_row(const RefusalWrite& write, std::int64_t row);

 private:
  void prune(Clock::time_point now);
  std::mutex mutex_;
  Limits limits_;
  std::map<std::string, std::deque<Clock::time_point>> by_address_;
  std::deque<Clock::time_point> all_;  // every counted failure, oldest first
  Clock::time_point next_check_{};     // spaced checks: none admitted before this
  struct RefusalRow {
    std::int64_t count = 0;
    std::int64_t written = 0;  // the count the row holds
    Clock::time_point written_at{};
    std::optional<std::int64_t> row;
  };
  std::int64_t refusal_minute_ = -1;
  std::map<std::string, RefusalRow> refusals_;  // this minute's, by address ("" for the rest)
};

}  // namespace korvane::lan
