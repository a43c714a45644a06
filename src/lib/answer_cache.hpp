#pragma once
// Answers of read-only commands and routes kept as JSON text, each with the state of the database it
// was built from, so that the same request is answered again without the database until a change is
// committed.
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace korvane {

// Where the database stood when an answer was built: the commits of the connection that built it and
// that connection's PRAGMA data_version (which moves when any other connection commits). An answer
// is only valid for the very same mark.
struct DataMark {
  std::uint64_t commits = 0;
  std::int64_t data_version = 0;
  bool operator==(const DataMark&) const = default;
};

struct CachedAnswer {
  std::string text;           // the JSON text
  std::uint64_t version = 0;  // differs between any two builds of any answer (an entity tag)
};

class AnswerCache {
 public:
  explicit AnswerCache(std::size_t byte_budget = 64u << 20) : budget_(byte_budget) {}

  // The answer kept under `key` when it was built at `mark`, else null.
  std::shared_ptr<const CachedAnswer> find(std::string_view key, const DataMark& mark);
  // Keeps `text` as the answer of `key` at `mark` and answers it. Answers of other marks are dropped
  // (marks never come back); the least recently used go first when the budget is exceeded.
  std::shared_ptr<const CachedAnswer> store(std::string key, const DataMark& mark, std::string text);
  void clear();

 private:
  struct Entry {
    std::string key;
    std::shared_ptr<const CachedAnswer> answer;
  };
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  void drop_back();

  std::mutex mutex_;
  std::size_t budget_;
  std::size_t bytes_ = 0;
  std::uint64_t next_version_ = 1;
  DataMark mark_;
  std::list<Entry> lru_;  // most recently used first
  std::unordered_map<std::string_view, std::list<Entry>::iterator, Hash, std::equal_to<>> index_;
};

}  // namespace korvane
