#include "shell/start_gate.hpp"

#include <cstddef>
#include <utility>

namespace korvane::shell {

void StartGate::run_or_hold(std::function<void()> command) {
  if (open_) command();
  else held_.push_back(std::move(command));
}

void StartGate::open() {
  // A command held while the others run (one of them may send another) still waits its turn.
  for (std::size_t i = 0; i < held_.size(); ++i) {
    auto command = std::move(held_[i]);
    command();
  }
  held_.clear();
  open_ = true;
}

}  // namespace korvane::shell
