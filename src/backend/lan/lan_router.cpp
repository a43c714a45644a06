#include "backend/lan/lan_router.hpp"

namespace korvane::lan {

void Routes::Get(const std::string& pattern, Handler handler) {
  routes_.push_back({"GET", std::regex(pattern), std::move(handler)});
}

void Routes::Post(const std::string& pattern, Handler handler) {
  routes_.push_back({"POST", std::regex(pattern), std::move(handler)});
}

void Routes::dispatch(Request& req, Response& res) const {
  const std::string& method = req.method == "HEAD" ? std::string("GET") : req.method;
  bool path_known = false;
  for (const auto& r : routes_) {
    std::smatch m;
    if (!std::regex_match(req.path, m, r.pattern)) continue;
    if (r.method != method) {
      path_known = true;
      continue;
    }
    req.matches = std::move(m);
    res.status = 200;
    r.handler(req, res);
    return;
  }
  res.status = path_known ? 405 : 404;
}

}  // namespace korvane::lan
