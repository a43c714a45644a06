/*
 * Keeps answers in a list ordered by use, with an index of iterators into it, under one mutex. All
 * kept answers belong to the single mark in mark_, which only store changes; a lookup at another
 * mark misses and drops nothing.
 */
#include "lib/answer_cache.hpp"

namespace korvane {

std::shared_ptr<const CachedAnswer> AnswerCache::find(std::string_view key, const DataMark& mark) {
  std::lock_guard lock(mutex_);
  if (!(mark == mark_)) return nullptr;
  auto it = index_.find(key);
  if (it == index_.end()) return nullptr;
  // splice moves the node without copying it, so the iterator held in index_ stays valid.
  lru_.splice(lru_.begin(), lru_, it->second);
  return it->second->answer;
}

std::shared_ptr<const CachedAnswer> AnswerCache::store(std::string key, const DataMark& mark, std::string text) {
  auto answer = std::make_shared<CachedAnswer>();
  answer->text = std::move(text);
  std::lock_guard lock(mutex_);
  answer->version = next_version_++;
  if (!(mark == mark_)) {
    lru_.clear();
    index_.clear();
    bytes_ = 0;
    mark_ = mark;
  }
  if (auto it = index_.find(key); it != index_.end()) {
    bytes_ -= it->second->answer->text.size();
    lru_.erase(it->second);
    index_.erase(it);
  }
  // The key's older answer is already gone here, so an oversized text leaves nothing kept under
  // that key.
  if (answer->text.size() > budget_) return answer;  // answered, not kept
  bytes_ += answer->text.size();
  lru_.push_front(Entry{std::move(key), answer});
  // The index key is a view, so it must point at the string now owned by the list node.
  index_.emplace(lru_.front().key, lru_.begin());
  while (bytes_ > budget_) drop_back();
  return answer;
}

void AnswerCache::drop_back() {
  bytes_ -= lru_.back().answer->text.size();
  // Goes before pop_back, which frees the string this index key views.
  index_.erase(lru_.back().key);
  lru_.pop_back();
}

void AnswerCache::clear() {
  std::lock_guard lock(mutex_);
  lru_.clear();
  index_.clear();
  bytes_ = 0;
}

}  // namespace korvane
