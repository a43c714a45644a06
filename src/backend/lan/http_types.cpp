/*
 * Header lookup and answer bodies for the LAN handlers: lookups scan the header list in order,
 * ignoring ASCII case, and bodies are held by shared pointer, so a cached text is handed on
 * without copying it.
 */
#include "backend/lan/http_types.hpp"

namespace korvane::lan {

bool header_name_equal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    // Folds only A-Z, whatever the locale: "ETag" equals "etag", while bytes above 127 must match
    // exactly.
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

namespace {

// The pointer leads into `headers` and dangles once that list changes.
const std::string* find_header(const Headers& headers, std::string_view name) {
  for (const auto& [n, v] : headers)
    if (header_name_equal(n, name)) return &v;
  return nullptr;
}

}  // namespace

bool Request::has_header(std::string_view name) const { return find_header(headers, name) != nullptr; }

std::string Request::get_header_value(std::string_view name) const {
  const std::string* v = find_header(headers, name);
  // An absent header and an empty one look alike here; has_header tells them apart.
  return v ? *v : std::string();
}

void Response::set_content(std::string text, std::string type) {
  set_shared_content(std::make_shared<const std::string>(std::move(text)), std::move(type));
}

void Response::set_shared_content(std::shared_ptr<const std::string> text, std::string type) {
  body_ = std::move(text);
  content_type_ = std::move(type);
  // The compressed copy belongs to the previous body, so set_encoded_copy must come after this
  // call.
  encoding_.clear();
  encoded_.reset();
}

void Response::set_encoded_copy(std::string encoding, std::shared_ptr<const std::string> bytes) {
  encoding_ = std::move(encoding);
  encoded_ = std::move(bytes);
}

void Response::set_header(std::string name, std::string value) {
  for (auto& [n, v] : headers) {
    if (header_name_equal(n, name)) {
      // The first match keeps its place and spelling; later duplicates stay.
      v = std::move(value);
      return;
    }
  }
  headers.emplace_back(std::move(name), std::move(value));
}

bool Response::has_header(std::string_view name) const { return find_header(headers, name) != nullptr; }

std::string Response::get_header_value(std::string_view name) const {
  const std::string* v = find_header(headers, name);
  return v ? *v : std::string();
}

const std::string& Response::body() const {
  // Static, so the returned reference outlives the call when no body is set.
  static const std::string empty;
  return body_ ? *body_ : empty;
}

}  // namespace korvane::lan
