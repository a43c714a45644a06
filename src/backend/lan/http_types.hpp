#pragma once
// The request and answer that the LAN servers hand to their handlers. They carry no transport: the
// handlers (what each route answers) are written against these, the HTTP server fills and sends them.
#include <memory>
#include <regex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvane::lan {

using Headers = std::vector<std::pair<std::string, std::string>>;

// Case-insensitive ASCII comparison of header names.
bool header_name_equal(std::string_view a, std::string_view b);

struct Request {
  std::string method;       // "GET", "POST", ...
  std::string target;       // as sent: path and query
  std::string path;         // the target's path, percent-decoded
  std::string remote_addr;  // the peer's IP address as text
  Headers headers;          // as received, in order
  std::string body;         // the whole body (chunked bodies are joined)
  std::smatch matches;      // the route pattern's captures on `path`, set by the router

  bool has_header(std::string_view name) const;
  // The first value of the named header, or "".
  std::string get_header_value(std::string_view name) const;
};

struct Response {
  int status = 200;
  Headers headers;  // besides Content-Type and Content-Length, which the server writes

  // The body as text, copied once.
  void set_content(std::string text, std::string type);
  // A body shared with a cache. Hand out the same pointer while the answer is unchanged: the server
  // keys its ETag and its compressed copies on it, so an unchanged answer is not hashed or compressed again.
  void set_shared_content(std::shared_ptr<const std::string> text, std::string type);
  // A copy already compressed with `encoding` ("br" or "gzip") of the body set above, sent as it is to
  // clients that accept that encoding.
  void set_encoded_copy(std::string encoding, std::shared_ptr<const std::string> bytes);
  void set_header(std::string name, std::string value);
  bool has_header(std::string_view name) const;
  std::string get_header_value(std::string_view name) const;

  const std::string& body() const;
  const std::shared_ptr<const std::string>& shared_body() const { return body_; }
  const std::string& content_type() const { return content_type_; }
  const std::string& encoding() const { return encoding_; }
  const std::shared_ptr<const std::string>& encoded_copy() const { return encoded_; }

 private:
  std::shared_ptr<const std::string> body_;
  std::string content_type_;
  std::string encoding_;
  std::shared_ptr<const std::string> encoded_;
};

}  // namespace korvane::lan
