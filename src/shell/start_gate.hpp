#pragma once
// The page starts loading while the back end is still being set up (database, LAN services). Commands the
// page sends before the set-up has finished are held here and run, in the order they came, once it has;
// after that every command runs at once. Used on the main thread only.
#include <functional>
#include <vector>

namespace korvane::shell {

class StartGate {
 public:
  // Runs `command` now when the gate is open, else holds it.
  void run_or_hold(std::function<void()> command);
  // Opens the gate and runs the held commands in arrival order.
  void open();
  bool is_open() const { return open_; }

 private:
  bool open_ = false;
  std::vector<std::function<void()>> held_;
};

}  // namespace korvane::shell
