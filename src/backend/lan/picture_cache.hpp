#pragma once
// The pictures that both LAN servers serve, decoded once and kept. An address names its picture's
// bytes for good (it is the hash of the stored text), so a kept picture never goes stale and the
// hash alone answers a client that already holds it.
#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "backend/lan/http_types.hpp"
#include "backend/lan/shared_state.hpp"

namespace korvane::lan {

struct ServedPicture {
  std::string hash;
  std::string content_type;
  std::shared_ptr<const std::string> bytes;
};

// Decoded pictures, most recently served kept first, up to a total size.
class PictureCache {
 public:
  explicit PictureCache(std::size_t max_bytes = 48 * 1024 * 1024) : max_bytes_(max_bytes) {}
  // The kept picture of a hash, or null; never waits for anything but the cache's own short lock.
  std::shared_ptr<const ServedPicture> find(std::string_view hash);
  // Keeps a decoded picture (a picture larger than the whole cache is served but not kept).
  void keep(std::shared_ptr<const ServedPicture> picture);
  std::size_t kept_bytes() const;

 private:
  mutable std::mutex mutex_;
  std::list<std::shared_ptr<const ServedPicture>> order_;  // most recently served first
  std::unordered_map<std::string, std::list<std::shared_ptr<const ServedPicture>>::iterator> by_hash_;
  std::size_t bytes_ = 0;
  std::size_t max_bytes_;
};

// The cache both servers of the process share (the addresses mean the same bytes in every data folder).
PictureCache& served_pictures();

// The answer to a picture request, or none when the path is no picture address. 404 for an address of
// no stored picture.
struct PictureReply {
  int status = 404;
  std::shared_ptr<const ServedPicture> picture;
};
// Read on the state's reading connection and decoded outside its lock, unless kept.
PictureReply read_picture(SharedState& state, const std::string& path);

// A picture answer: the bytes (kept, not copied) with their type, the hash as entity tag, long-lived
// caching and a policy under which nothing in the picture runs (an SVG's script, say), on 404 too.
void send_picture(Response& res, const PictureReply& reply);

// Answers a picture request without reading anything, when it can: 304 to a client that names the
// address's hash in If-None-Match, or the kept bytes. False when the picture must be read first (or the
// request is no GET or HEAD of a picture address).
bool answer_picture_now(const Request& req, Response& res);

}  // namespace korvane::lan
