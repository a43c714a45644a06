/*
 * Keeps one process-wide progress record behind a mutex, hands out copies of it, and renders such
 * a copy as JSON.
 */
#include "backend/services/backup_progress.hpp"

namespace korvane {

namespace backup_detail {

ProgressSlot& progress_slot() {
  static ProgressSlot slot;
  return slot;
}

}  // namespace backup_detail

using backup_detail::progress_slot;

BackupProgress backup_progress() {
  auto& slot = progress_slot();
  std::lock_guard lock(slot.mutex);
  return slot.now;
}

ojson backup_progress_to_json(const BackupProgress& p) {
  ojson out = ojson::object();
  out["active"] = p.active;
  out["operation"] = p.active ? ojson(p.operation) : ojson(nullptr);
  out["phase"] = p.active ? ojson(p.phase) : ojson(nullptr);
  out["done"] = p.done;
  out["total"] = p.total;
  return out;
}

// A report that has already copied the previous observer may still call it after this returns,
// because ProgressScope::set calls it outside the lock.
void set_backup_progress_observer(std::function<void(const BackupProgress&)> observer) {
  auto& slot = progress_slot();
  std::lock_guard lock(slot.mutex);
  slot.observer = std::move(observer);
}

}  // namespace korvane
