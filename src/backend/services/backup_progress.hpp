#pragma once
// Part of the backups (backup_service.hpp): the progress of the running export or import, as backup_progress()
// answers it.
#include <cstdint>
#include <functional>
#include <mutex>

#include "backend/services/backup_service.hpp"

namespace korvane::backup_detail {

struct ProgressSlot {
  std::mutex mutex;
  BackupProgress now;
  std::function<void(const BackupProgress&)> observer;
};
ProgressSlot& progress_slot();

// The progress of one export or import while it lives.
class ProgressScope {
 public:
  ProgressScope(const char* operation, const char* phase, std::uint64_t total) {
    set([&](BackupProgress& p) {
      p = BackupProgress{true, operation, phase, 0, total};
    });
  }
  ~ProgressScope() {
    auto& slot = progress_slot();
    std::lock_guard lock(slot.mutex);
    slot.now = BackupProgress{};
  }
  ProgressScope(const ProgressScope&) = delete;
  ProgressScope& operator=(const ProgressScope&) = delete;
  void phase(const char* phase, std::uint64_t total) {
    set([&](BackupProgress& p) {
      p.phase = phase;
      p.done = 0;
      p.total = total;
    });
  }
  void done(std::uint64_t done) {
    set([&](BackupProgress& p) { p.done = done; });
  }

 private:
  template <typename F>
  void set(F&& change) {
    auto& slot = progress_slot();
    std::function<void(const BackupProgress&)> observer;
    BackupProgress copy;
    {
      std::lock_guard lock(slot.mutex);
      change(slot.now);
      observer = slot.observer;
      if (observer) copy = slot.now;
    }
    if (observer) observer(copy);
  }
};

}  // namespace korvane::backup_detail
