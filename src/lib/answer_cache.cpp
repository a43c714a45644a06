#include "lib/answer_cache.hpp"

namespace korvane {

std::size_t ListParts::bytes() const {
  std::size_t n = sizeof(ListParts) + parts.capacity() * sizeof(ListPart);
  for (const auto& p : parts) {
    for (const auto& t : p.sort_texts)
      if (t.capacity() > 15) n += t.capacity() + 1;
  }
  return n;
}

std::shared_ptr<const CachedAnswer> AnswerCache::find(std::string_view key, const DataMark& mark) {
  std::lock_guard lock(mutex_);
  auto it = index_.find(key);
  if (it == index_.end() || !(it->second->answer->mark == mark)) return nullptr;
  lru_.splice(lru_.begin(), lru_, it->second);
  return it->second->answer;
}

std::shared_ptr<const CachedAnswer> AnswerCache::find_parts(std::string_view key) {
  std::lock_guard lock(mutex_);
  auto it = index_.find(key);
  if (it == index_.end() || !it->second->answer->parts) return nullptr;
  return it->second->answer;
}

std::shared_ptr<const CachedAnswer> AnswerCache::store(std::string key, const DataMark& mark, std::string text,
                                                       std::shared_ptr<const ListParts> parts) {
  auto answer = std::make_shared<CachedAnswer>();
  answer->text = std::move(text);
  answer->mark = mark;
  answer->parts = std::move(parts);
  const std::size_t bytes = answer->text.size() + (answer->parts ? answer->parts->bytes() : 0);
  std::lock_guard lock(mutex_);
  answer->version = next_version_++;
  if (!(mark == mark_)) {
    // Answers of other marks are never served again; only list parts are kept, to be mended.
    for (auto it = lru_.begin(); it != lru_.end();) {
      auto next = std::next(it);
      if (!it->answer->parts && !(it->answer->mark == mark)) erase(it);
      it = next;
    }
    mark_ = mark;
  }
  if (auto it = index_.find(key); it != index_.end()) erase(it->second);
  if (bytes > budget_) return answer;  // answered, not kept
  bytes_ += bytes;
  lru_.push_front(Entry{std::move(key), answer, bytes});
  index_.emplace(lru_.front().key, lru_.begin());
  while (bytes_ > budget_) erase(std::prev(lru_.end()));
  return answer;
}

void AnswerCache::erase(std::list<Entry>::iterator it) {
  bytes_ -= it->bytes;
  index_.erase(it->key);
  lru_.erase(it);
}

void AnswerCache::clear() {
  std::lock_guard lock(mutex_);
  lru_.clear();
  index_.clear();
  bytes_ = 0;
}

}  // namespace korvane
