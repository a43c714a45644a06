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
#include <vector>

namespace korvane {

// Where the database stood when an answer was built: the commits of the connection that built it and
// that connection's PRAGMA data_version (which moves when any other connection commits). An answer
// is only valid for the very same mark.
struct DataMark {
  std::uint64_t commits = 0;
  std::int64_t data_version = 0;
  bool operator==(const DataMark&) const = default;
};

// A list answer "[e1,e2,...]" taken apart so that it can be mended instead of built again: for each
// element in order, the row it was written from, where its text lies in the answer and the texts the
// list is ordered by (then by row id).
struct ListPart {
  std::int64_t row = 0;
  std::size_t begin = 0;  // of the element's text in the answer
  std::size_t size = 0;
  std::string sort_texts[2];
};
struct ListParts {
  std::vector<ListPart> parts;
  std::int64_t schema_version = 0;  // of the database the rows were read from
  bool mended = false;              // made by mending an earlier answer, not by reading the whole list
  std::size_t bytes() const;        // about what they take in memory
};

struct CachedAnswer {
  std::string text;           // the JSON text
  std::uint64_t version = 0;  // differs between any two builds of any answer (an entity tag)
  DataMark mark;              // where the database stood when it was built
  std::shared_ptr<const ListParts> parts;  // of a list answer that can be mended, else null
};

class AnswerCache {
 public:
  explicit AnswerCache(std::size_t byte_budget = 64u << 20) : budget_(byte_budget) {}

  // The answer kept under `key` when it was built at `mark`, else null.
  std::shared_ptr<const CachedAnswer> find(std::string_view key, const DataMark& mark);
  // The list answer kept under `key` with its parts, whatever its mark (to be mended), else null.
  std::shared_ptr<const CachedAnswer> find_parts(std::string_view key);
  // Keeps `text` as the answer of `key` at `mark` and answers it. Answers of older marks are dropped
  // when this one is kept (marks never come back), except list answers with parts, which stay until
  // replaced to be mended; the least recently used go first when the budget is exceeded.
  std::shared_ptr<const CachedAnswer> store(std::string key, const DataMark& mark, std::string text,
                                            std::shared_ptr<const ListParts> parts = nullptr);
  void clear();

 private:
  struct Entry {
    std::string key;
    std::shared_ptr<const CachedAnswer> answer;
    std::size_t bytes = 0;
  };
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  void erase(std::list<Entry>::iterator it);

  std::mutex mutex_;
  std::size_t budget_;
  std::size_t bytes_ = 0;
  std::uint64_t next_version_ = 1;
  DataMark mark_;  // of the latest answer kept
  std::list<Entry> lru_;  // most recently used first
  std::unordered_map<std::string_view, std::list<Entry>::iterator, Hash, std::equal_to<>> index_;
};

}  // namespace korvane
