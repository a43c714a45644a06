#pragma once
// The route table of the LAN API: method and path pattern to handler, with no transport in it.
#include <functional>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "backend/lan/http_types.hpp"

namespace korvane::lan {

using Handler = std::function<void(const Request& req, Response& res)>;
// An answer given at once, without waiting for anything: true when it answered, false when the request
// must go to the route's handler.
using NowHandler = std::function<bool(const Request& req, Response& res)>;

class Routes {
 public:
  // A route for GET (HEAD runs it too) or POST; the pattern must match the whole decoded path, its
  // groups land in req.matches.
  void Get(const std::string& pattern, Handler handler);
  void Post(const std::string& pattern, Handler handler);
  // A GET route on a fixed path (no pattern) that may also be answered at once on the server's I/O
  // thread: see answer_now.
  void Get(const std::string& path, Handler handler, NowHandler now);

  // Runs the first route, in the order added, whose method and pattern fit. A path that no pattern
  // matches answers 404, a path matched only under another method 405, both with an empty body.
  void dispatch(Request& req, Response& res) const;
  // Runs the now-answer of the GET or HEAD route on the request's path, if it has one: true when it answered.
  bool answer_now(const Request& req, Response& res) const;

 private:
  struct Route {
    std::string method;
    std::regex pattern;
    Handler handler;
  };
  std::vector<Route> routes_;
  std::vector<std::pair<std::string, NowHandler>> now_routes_;
};

}  // namespace korvane::lan
