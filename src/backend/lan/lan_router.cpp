/*
 * Keeps two tables: patterns tried in the order added, and fixed paths with an answer given at
 * once. A GET route with a now-answer is entered in both, so a request that its now-answer
 * declines can still be dispatched.
 */
#include "backend/lan/lan_router.hpp"

namespace korvane::lan {

void Routes::Get(const std::string& pattern, Handler handler) {
  routes_.push_back({"GET", std::regex(pattern), std::move(handler)});
}

void Routes::Post(const std::string& pattern, Handler handler) {
  routes_.push_back({"POST", std::regex(pattern), std::move(handler)});
}

void Routes::Get(const std::string& path, Handler handler, NowHandler now) {
  Get(path, std::move(handler));
  now_routes_.emplace_back(path, std::move(now));
}

bool Routes::answer_now(const Request& req, Response& res) const {
  if (req.method != "GET" && req.method != "HEAD") return false;
  for (const auto& [path, now] : now_routes_)
    if (req.path == path) return now(req, res);
  return false;
}

void Routes::dispatch(Request& req, Response& res) const {
  const std::string& method = req.method == "HEAD" ? std::string("GET") : req.method;
  bool path_known = false;
  for (const auto& r : routes_) {
    std::smatch m;
    if (!std::regex_match(req.path, m, r.pattern)) continue;
    if (r.method != method) {
      // The search goes on, since a later route may fit both path and method.
      path_known = true;
      continue;
    }
    // The groups point into req.path, which must stay unchanged while the handler reads them.
    req.matches = std::move(m);
    res.status = 200;
    r.handler(req, res);
    return;
  }
  res.status = path_known ? 405 : 404;
}

}  // namespace korvane::lan
