// Closes a database when the scope that opened it is left, so that a routine
// raising half-way never leaves a connection (and its lock file) behind.
#pragma once

#include <memory>

#include "engine/engine.h"

namespace glf::schema::detail {

class CloseOnExit {
 public:
  explicit CloseOnExit(std::shared_ptr<engine::Database> db)
      : db_(std::move(db)) {}
  // A failure to close while an error is already on its way must not replace
  // that error, so it is dropped here.
  ~CloseOnExit() {
    if (!db_) return;
    try {
      db_->Close();
    } catch (...) {
    }
  }
  // Closes now; an error of the close reaches the caller.
  void Close() {
    auto db = std::move(db_);
    db->Close();
  }
  CloseOnExit(const CloseOnExit&) = delete;
  CloseOnExit& operator=(const CloseOnExit&) = delete;

 private:
  std::shared_ptr<engine::Database> db_;
};

}  // namespace glf::schema::detail
