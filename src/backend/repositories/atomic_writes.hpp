#pragma once
// A group of writes of the inventory repositories made all or nothing.
#include <optional>

#include "backend/database/sqlite.hpp"

namespace korvane {

// Makes a group of writes all or nothing: its own BEGIN IMMEDIATE transaction, or, when the caller
// already has one open, the caller's (which then rolls back as a whole when a write fails).
class AtomicWrites {
 public:
  explicit AtomicWrites(db::Connection& conn) {
    if (!conn.in_transaction()) tx_.emplace(conn);
  }
  void commit() {
    if (tx_) tx_->commit();
  }

 private:
  std::optional<db::Transaction> tx_;
};

}  // namespace korvane
