#pragma once
// Content negotiation for the LAN servers' answers: the compression a client accepts, entity tags and
// If-None-Match, and a small cache of the compressed copies and tags of recent answers.
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace korvane::lan {

// Answers smaller than this are sent as they are: compressing them saves nothing.
inline constexpr std::size_t kCompressMinimum = 1024;

// "br" or "gzip" (in that order of preference) when the Accept-Encoding value takes it with a
// non-zero weight, else "".
std::string choose_encoding(std::string_view accept_encoding);
// Types worth compressing: text (but not event streams), JSON, JavaScript, XML, SVG.
bool compressible_type(std::string_view content_type);
// Whether an If-None-Match value names the tag (opaque part, without quotes or W/; "*" names any).
// A tag also matches its compressed variants ("{tag}-br", "{tag}-gzip").
bool etag_matches(std::string_view if_none_match, std::string_view tag);
// The tag of a body: 16 hexadecimal digits of a hash of its bytes.
std::string body_tag(std::string_view body);

std::string gzip_compress(std::string_view data);
std::string brotli_compress(std::string_view data);

// Tags and compressed copies of recent answers, keyed on the body's bytes (and, for bodies shared
// with a cache, on the body object itself, so an unchanged answer is not even hashed).
class AnswerCopies {
 public:
  explicit AnswerCopies(std::size_t max_entries = 16, std::size_t max_bytes = 64 * 1024 * 1024)
      : max_entries_(max_entries), max_bytes_(max_bytes) {}
  struct Found {
    std::string tag;                                // the body's tag
    std::shared_ptr<const std::string> encoded;     // the copy in the asked encoding, or null
  };
  // `encoding` is "", "br" or "gzip". Bodies under kCompressMinimum are tagged but neither kept nor compressed.
  Found find(const std::shared_ptr<const std::string>& body, std::string_view encoding);
  // As find, but only what is ready: null when the body object is not known yet, its copy in that
  // encoding not made yet, or another thread is making it. Never hashes a big body or compresses.
  std::optional<Found> find_ready(const std::shared_ptr<const std::string>& body, std::string_view encoding);

 private:
  struct Entry {
    std::shared_ptr<const std::string> body;
    std::string tag;
    std::mutex mutex;  // guards the copies
    std::shared_ptr<const std::string> br, gzip;
    std::size_t bytes = 0;
  };
  std::shared_ptr<Entry> entry_for(const std::shared_ptr<const std::string>& body);
  std::shared_ptr<Entry> known_entry(const std::shared_ptr<const std::string>& body);
  std::mutex mutex_;
  std::list<std::shared_ptr<Entry>> entries_;  // most recently used first
  std::size_t bytes_ = 0;
  std::size_t max_entries_, max_bytes_;
};

}  // namespace korvane::lan
