/*
 * Picks a coding from Accept-Encoding, tests If-None-Match, and compresses and tags bodies, with a
 * cache that remembers recent results. A lookup goes first by body object, then by hash and bytes,
 * and ends in an entry whose compressed copies are filled in on demand. One mutex guards the list
 * and its byte total, another in each entry guards that entry's copies; where both are held, the
 * entry's is taken first. find may hash, compress and wait, while find_ready gives up instead.
 */
#include "backend/lan/http_encoding.hpp"
#include "backend/lan/http_types.hpp"

#include <brotli/encode.h>
#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <functional>
#include <stdexcept>

namespace korvane::lan {

namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Calls f(item) for each comma-separated item of a header value, trimmed, empty ones skipped.
template <typename F>
void for_each_item(std::string_view value, F&& f) {
  while (!value.empty()) {
    auto comma = value.find(',');
    std::string_view item = trim(value.substr(0, comma));
    if (!item.empty()) f(item);
    // Without a comma, substr(0, npos) has already taken the whole rest, and comma + 1 would wrap
    // to 0 and loop forever.
    if (comma == std::string_view::npos) break;
    value.remove_prefix(comma + 1);
  }
}

// The weight of one Accept-Encoding item ("gzip;q=0.5"): 1 without a q parameter, 0 when unreadable.
double item_weight(std::string_view params) {
  double q = 1.0;
  while (!params.empty()) {
    auto semi = params.find(';');
    std::string_view p = trim(params.substr(0, semi));
    if (p.size() > 2 && (p[0] == 'q' || p[0] == 'Q') && p[1] == '=') {
      std::string_view v = trim(p.substr(2));
      auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), q);
      // from_chars leaves q as it was on failure and stops early at trailing text, so both "q=x"
      // and "q=0.5x" are set to 0 here, which refuses the coding.
      if (ec != std::errc() || end != v.data() + v.size()) q = 0.0;
    }
    if (semi == std::string_view::npos) break;
    params.remove_prefix(semi + 1);
  }
  return q;
}

}  // namespace

std::string choose_encoding(std::string_view accept_encoding) {
  // Weight per coding: -1 when not listed.
  double br = -1, gzip = -1, any = -1;
  for_each_item(accept_encoding, [&](std::string_view item) {
    auto semi = item.find(';');
    std::string_view name = trim(item.substr(0, semi));
    double q = semi == std::string_view::npos ? 1.0 : item_weight(item.substr(semi + 1));
    if (header_name_equal(name, "br")) br = q;
    else if (header_name_equal(name, "gzip") || header_name_equal(name, "x-gzip")) gzip = q;
    else if (name == "*") any = q;
  });
  // The wildcard speaks only for codings not named: "gzip;q=0, *" leaves gzip at 0 and gives br 1,
  // so the answer is "br".
  if (br < 0) br = any;
  if (gzip < 0) gzip = any;
  // Weights only admit or refuse a coding, they do not rank: "gzip;q=1, br;q=0.1" still gives
  // "br".
  if (br > 0) return "br";
  if (gzip > 0) return "gzip";
  return "";
}

bool compressible_type(std::string_view content_type) {
  // Parameters are cut off first, so "text/html; charset=utf-8" is judged as "text/html".
  std::string_view mime = trim(content_type.substr(0, content_type.find(';')));
  if (mime.starts_with("text/")) return mime != "text/event-stream";
  return mime == "application/json" || mime == "application/javascript" || mime == "application/xml" ||
         mime == "application/xhtml+xml" || mime == "image/svg+xml";
}

bool etag_matches(std::string_view if_none_match, std::string_view tag) {
  bool match = false;
  for_each_item(if_none_match, [&](std::string_view item) {
    if (item == "*") {
      match = true;
      return;
    }
    if (item.starts_with("W/")) item.remove_prefix(2);  // If-None-Match compares weakly
    if (item.size() < 2 || item.front() != '"' || item.back() != '"') return;
    item = item.substr(1, item.size() - 2);
    if (item == tag) match = true;
    else if (item.size() > tag.size() && item.starts_with(tag)) {
      std::string_view suffix = item.substr(tag.size());
      if (suffix == "-br" || suffix == "-gzip") match = true;
    }
  });
  return match;
}

std::string body_tag(std::string_view body) {
  char buf[17];
  // The length goes into the top 16 bits, so equal hashes of bodies with different lengths (modulo
  // 65536) still give different tags. The buffer holds 16 digits and the terminator.
  std::snprintf(buf, sizeof buf, "%016llx",
                static_cast<unsigned long long>(std::hash<std::string_view>{}(body)) ^
                    (static_cast<unsigned long long>(body.size()) << 48));
  return buf;
}

std::string gzip_compress(std::string_view data) {
  z_stream zs{};
  // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its own
  // format.
  if (deflateInit2(&zs, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("gzip: cannot start");
  // With deflateBound's worst-case size, a single deflate call with Z_FINISH can complete the
  // stream; anything but Z_STREAM_END is therefore a failure.
  std::string out(deflateBound(&zs, static_cast<uLong>(data.size())), '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  zs.avail_in = static_cast<uInt>(data.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  int rc = deflate(&zs, Z_FINISH);
  out.resize(zs.total_out);
  deflateEnd(&zs);
  if (rc != Z_STREAM_END) throw std::runtime_error("gzip: cannot compress");
  return out;
}

std::string brotli_compress(std::string_view data) {
  std::size_t size = BrotliEncoderMaxCompressedSize(data.size());
  // The size function returns 0 when its result would overflow, hence the fallback.
  std::string out(size ? size : data.size() + 1024, '\0');
  std::size_t written = out.size();
  // Quality 5: close to the best ratio for JSON at a small fraction of the time of the top qualities.
  if (!BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, data.size(),
                             reinterpret_cast<const std::uint8_t*>(data.data()), &written,
                             reinterpret_cast<std::uint8_t*>(out.data())))
    throw std::runtime_error("brotli: cannot compress");
  out.resize(written);
  return out;
}

// Compares pointers, not bytes. The entry owns its body, so that address cannot be reused by
// another body while the entry is listed. A hit moves to the front, which keeps the eviction
// order.
std::shared_ptr<AnswerCopies::Entry> AnswerCopies::known_entry(const std::shared_ptr<const std::string>& body) {
  std::lock_guard lock(mutex_);
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if ((*it)->body == body) {
      entries_.splice(entries_.begin(), entries_, it);
      return entries_.front();
    }
  }
  return nullptr;
}

std::shared_ptr<AnswerCopies::Entry> AnswerCopies::entry_for(const std::shared_ptr<const std::string>& body) {
  if (auto known = known_entry(body)) return known;
  // Not this object: the same bytes may be known under another one.
  std::string tag = body_tag(*body);
  // The hash was computed without the lock so that other lookups need not wait. This second scan
  // also finds an entry that another thread added meanwhile; comparing the bytes rules out a hash
  // collision.
  std::lock_guard lock(mutex_);
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if ((*it)->tag == tag && *(*it)->body == *body) {
      entries_.splice(entries_.begin(), entries_, it);
      return entries_.front();
    }
  }
  auto e = std::make_shared<Entry>();
  e->body = body;
  e->tag = std::move(tag);
  e->bytes = body->size();
  bytes_ += e->bytes;
  entries_.push_front(e);
  // Drops the least recently used entries, but never the new one, even if it alone exceeds
  // max_bytes_. Threads still using a dropped entry keep it alive through their shared_ptr.
  while (entries_.size() > 1 && (entries_.size() > max_entries_ || bytes_ > max_bytes_)) {
    bytes_ -= entries_.back()->bytes;
    entries_.pop_back();
  }
  return e;
}

AnswerCopies::Found AnswerCopies::find(const std::shared_ptr<const std::string>& body, std::string_view encoding) {
  if (body->size() < kCompressMinimum) return {body_tag(*body), nullptr};
  auto e = entry_for(body);
  Found found{e->tag, nullptr};
  if (encoding.empty()) return found;
  // One compression per body and encoding: a second request for the same new body waits for the first.
  std::lock_guard lock(e->mutex);
  auto& copy = encoding == "br" ? e->br : e->gzip;
  if (!copy) {
    // If compression throws, copy stays null and a later request tries again.
    copy = std::make_shared<const std::string>(encoding == "br" ? brotli_compress(*body) : gzip_compress(*body));
    std::lock_guard outer(mutex_);
    // An entry's bytes change only under mutex_, together with the total, so eviction subtracts
    // exactly what was added.
    e->bytes += copy->size();
    // An entry dropped meanwhile no longer counts towards the cache's size.
    if (std::find(entries_.begin(), entries_.end(), e) != entries_.end()) bytes_ += copy->size();
  }
  found.encoded = copy;
  return found;
}

std::optional<AnswerCopies::Found> AnswerCopies::find_ready(const std::shared_ptr<const std::string>& body,
                                                            std::string_view encoding) {
  if (body->size() < kCompressMinimum) return Found{body_tag(*body), nullptr};
  auto e = known_entry(body);
  if (!e) return std::nullopt;
  Found found{e->tag, nullptr};
  if (encoding.empty()) return found;
  // The holder may be in the middle of a compression, so a busy entry counts as not ready.
  std::unique_lock lock(e->mutex, std::try_to_lock);
  if (!lock.owns_lock()) return std::nullopt;
  found.encoded = encoding == "br" ? e->br : e->gzip;
  if (!found.encoded) return std::nullopt;
  return found;
}

}  // namespace korvane::lan
