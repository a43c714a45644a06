/*
 * Answers picture requests from a cache shared by the process, with the database behind it.
 * answer_picture_now is the quick path: it replies from the client's own tag or from kept bytes,
 * and otherwise returns false so that the caller can go to read_picture. That one looks in the
 * cache again, reads and decodes on a miss, and keeps the result, which send_picture turns into a
 * response. Pictures are handed around as shared pointers, so an eviction never takes bytes from
 * an answer still using them.
 */
#include "backend/lan/picture_cache.hpp"

#include "backend/lan/http_encoding.hpp"
#include "backend/repositories/pictures.hpp"
#include "lib/picture_address.hpp"

namespace korvane::lan {

namespace {

// Nothing in a picture runs, whatever its type says it is: no script, no plug-in, no form, no fetch.
constexpr const char* kPicturePolicy = "sandbox; default-src 'none'";

std::optional<std::string> picture_hash(const Request& req) {
  if (req.method != "GET" && req.method != "HEAD") return std::nullopt;
  return pictures::hash_in_address(req.path);
}

void set_picture_headers(Response& res) {
  res.set_header("Content-Security-Policy", kPicturePolicy);
  res.set_header("X-Content-Type-Options", "nosniff");
}

}  // namespace

std::shared_ptr<const ServedPicture> PictureCache::find(std::string_view hash) {
  std::lock_guard lock(mutex_);
  auto it = by_hash_.find(std::string(hash));
  if (it == by_hash_.end()) return nullptr;
  // Moving the node to the front leaves its iterator valid, so by_hash_ needs no update.
  order_.splice(order_.begin(), order_, it->second);
  return *it->second;
}

void PictureCache::keep(std::shared_ptr<const ServedPicture> picture) {
  const std::size_t size = picture->bytes->size();
  // This test also guarantees that the eviction loop below stops before it reaches the picture
  // just added.
  if (size > max_bytes_) return;
  std::lock_guard lock(mutex_);
  // Two threads may miss the same hash and both decode it; the second copy is dropped here, so its
  // size is not counted twice.
  if (by_hash_.contains(picture->hash)) return;
  order_.push_front(picture);
  by_hash_.emplace(picture->hash, order_.begin());
  bytes_ += size;
  while (bytes_ > max_bytes_) {
    // A reference into the list, so the size and hash must be read before pop_back destroys the
    // node.
    const auto& oldest = order_.back();
    bytes_ -= oldest->bytes->size();
    by_hash_.erase(oldest->hash);
    order_.pop_back();
  }
}

std::size_t PictureCache::kept_bytes() const {
  std::lock_guard lock(mutex_);
  return bytes_;
}

PictureCache& served_pictures() {
  static PictureCache cache;
  return cache;
}

PictureReply read_picture(SharedState& state, const std::string& path) {
  PictureReply reply;
  const auto hash = pictures::hash_in_address(path);
  if (!hash) return reply;
  PictureCache& cache = served_pictures();
  if (auto kept = cache.find(*hash)) return PictureReply{200, std::move(kept)};
  std::optional<std::string> data_url;
  try {
    data_url = state.with_reader([&](db::Connection& c) { return find_picture(c, *hash); });
  } catch (const db::DbError&) {
    // A failed read is reported as 503, apart from the 404 of a picture that is not stored or does
    // not decode.
    reply.status = 503;
    return reply;
  }
  if (!data_url) return reply;
  auto decoded = pictures::decode_data_url(*data_url);
  data_url.reset();
  if (!decoded) return reply;
  auto picture = std::make_shared<ServedPicture>();
  picture->hash = *hash;
  picture->content_type = std::move(decoded->content_type);
  picture->bytes = std::make_shared<const std::string>(std::move(decoded->bytes));
  cache.keep(picture);
  return PictureReply{200, std::move(picture)};
}

void send_picture(Response& res, const PictureReply& reply) {
  res.status = reply.status;
  // Set before the status is looked at, so that the empty error answers carry these headers too.
  set_picture_headers(res);
  if (reply.status != 200 || !reply.picture) {
    if (res.status == 200) res.status = 404;
    res.set_content("", "text/plain; charset=utf-8");
    return;
  }
  res.set_header("Cache-Control", pictures::kCacheControl);
  res.set_header("ETag", "\"" + reply.picture->hash + "\"");
  res.set_shared_content(reply.picture->bytes, reply.picture->content_type);
}

bool answer_picture_now(const Request& req, Response& res) {
  const auto hash = picture_hash(req);
  if (!hash) return false;
  // The address is the hash of the bytes: a client that names it holds them, whether or not they are
  // read now (the server answers 304 to the matching tag).
  const std::string wanted = req.get_header_value("If-None-Match");
  // The plain search skips the tag parsing when the hash does not occur at all. A tag of *
  // therefore falls through to the cache.
  if (wanted.find(*hash) != std::string::npos && etag_matches(wanted, *hash)) {
    res = Response{};
    res.status = 200;
    set_picture_headers(res);
    res.set_header("Cache-Control", pictures::kCacheControl);
    res.set_header("ETag", "\"" + *hash + "\"");
    return true;
  }
  auto kept = served_pictures().find(*hash);
  // The response is still untouched here, so the caller can fill it by the slower path.
  if (!kept) return false;
  res = Response{};
  send_picture(res, PictureReply{200, std::move(kept)});
  return true;
}

}  // namespace korvane::lan
