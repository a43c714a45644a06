#include "backend/lan/lan_routes.hpp"

#include "backend/lan/kiosk_bodies.hpp"

#include <charconv>
#include <chrono>
#include <stdexcept>

#include "backend/lan/failure_log.hpp"
#include "backend/repositories/catalog.hpp"
#include "backend/repositories/inventory.hpp"
#include "backend/repositories/kiosk_config.hpp"
#include "backend/repositories/kiosk_sessions.hpp"
#include "backend/repositories/kiosk_settings.hpp"
#include "backend/repositories/receipt_settings.hpp"
#include "backend/repositories/settings.hpp"
#include "backend/services/kiosk_pin.hpp"
#include "backend/services/kiosk_service.hpp"
#include "lib/picture_address.hpp"
#include "lib/text.hpp"

namespace korvane::lan {

namespace {

void send(Response& res, LanAnswer a) {
  res.status = a.status;
  res.set_content(std::move(a.body), a.content_type);
}

// A refusal in plain text.
LanAnswer refusal(int status, std::string text) { return LanAnswer{status, std::move(text), "text/plain; charset=utf-8", {}}; }

// Runs a route's body. A database failure is answered 503 and logged: a kiosk must not take a broken
// database for an empty menu or a delivered receipt.
template <typename Body>
void reading_database(const Request& req, Response& res, Body body) {
  try {
    body();
  } catch (const db::DbError& e) {
    log_request_failure(req, 503, e.what());
    send(res, refusal(503, "The store's database cannot be read right now."));
  }
}

// The raw query string of the request target (after "?").
std::string raw_query(const Request& req) {
  auto pos = req.target.find('?');
  return pos == std::string::npos ? std::string() : req.target.substr(pos + 1);
}

// Counts a PIN check that the throttle refused in the security log: one row per address and minute.
void log_refused_pin_check(SharedState& state, PinThrottle& throttle, const std::string& client) {
  const auto minute =
      std::chrono::duration_cast<std::chrono::minutes>(std::chrono::system_clock::now().time_since_epoch()).count();
  const auto writes = throttle.note_refusal(client, minute);
  if (writes.empty()) return;
  // Written without holding the state's locks while another program holds the file's.
  auto write_rows = [&](db::Connection& c) {
    for (const auto& w : writes) {
      const std::string detail = "Throttled PIN attempts via LAN from " +
                                 (w.address.empty() ? std::string("other addresses") : w.address) + ": " +
                                 std::to_string(w.count);
      try {
        if (w.row && update_kiosk_security_log_detail(c, *w.row, detail)) continue;
        log_kiosk_security_event(c, "pin_throttled", false, detail, kKioskVerifySourceLan);
        throttle.remember_refusal_row(w, c.last_insert_rowid());
      } catch (const db::DbError&) {
        // The log is best effort on the LAN caller, like the checks' own entries.
      }
    }
  };
  try {
    state.with_db_writing(write_rows);
  } catch (const db::DbError&) {
  }
}

}  // namespace

std::vector<std::optional<std::string>> read_query(const std::string& query, const std::vector<std::string>& keys) {
  std::vector<std::optional<std::string>> values(keys.size());
  std::size_t start = 0;
  while (start <= query.size()) {
    std::size_t end = query.find('&', start);
    if (end == std::string::npos) end = query.size();
    std::string_view pair(query.data() + start, end - start);
    if (!pair.empty()) {
      auto eq = pair.find('=');
      std::string key = text::percent_decode(pair.substr(0, eq), true);
      std::string value = eq == std::string_view::npos ? std::string() : text::percent_decode(pair.substr(eq + 1), true);
      for (std::size_t i = 0; i < keys.size(); ++i) {
        if (keys[i] == key) {
          if (values[i]) throw std::invalid_argument("duplicate field `" + key + "`");
          values[i] = value;
        }
      }
    }
    start = end + 1;
  }
  return values;
}

std::optional<std::size_t> nesting_beyond(std::string_view text, std::size_t limit) {
  std::size_t depth = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') {
      for (++i; i < text.size() && text[i] != '"'; ++i) {
        if (text[i] == '\\') ++i;
      }
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return i;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return std::nullopt;
}

std::optional<std::int64_t> parse_i64(const std::string& text) {
  std::string_view s = text;
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  std::int64_t v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (s.empty() || ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
  return v;
}

void register_lan_routes(Routes& svr, std::shared_ptr<SharedState> state, PinThrottle& throttle) {
  // The store's name.
  svr.Get("/api/store-info", [state](const Request& req, Response& res) {
    reading_database(req, res, [&] {
      const std::string name =
          state->with_db([](db::Connection& c) { return read_store_name(c).value_or("Korvane Store"); });
      send(res, json_answer(json{{"store_name", name}}));
    });
  });

  // A kiosk device announces itself.
  svr.Get("/api/ping", [state](const Request& req, Response& res) {
    std::string ip = req.remote_addr;
    state->with_kiosks([&](std::set<std::string>& kiosks) { kiosks.insert(ip); });
    send(res, json_answer(json{{"status", "ok"}}));
  });

  // The kiosk's polled bodies: the same cached answer is handed out until the data changes, so the
  // server can keep its tag and compressed copies for it. While the body kept for the database as it
  // stands can be found at once, the server's I/O thread answers it without queueing the request.
  auto kiosk_body_route = [&svr, state](const std::string& path, KioskBody which) {
    auto answer = [](Response& res, std::shared_ptr<const CachedAnswer> body) {
      res.status = 200;
      res.set_shared_content(std::shared_ptr<const std::string>(body, &body->text), "application/json");
    };
    svr.Get(
        path,
        [state, which, answer](const Request& req, Response& res) {
          reading_database(req, res, [&] {
            answer(res, which == KioskBody::catalog ? kiosk_catalog_body(*state) : kiosk_availability_body(*state));
          });
        },
        [state, which, answer](const Request&, Response& res) {
          auto body = kept_kiosk_body(*state, which);
          if (!body) return false;
          answer(res, std::move(body));
          return true;
        });
  };
  // The kiosk menu, behind the kiosk switch.
  kiosk_body_route("/api/kiosk/catalog", KioskBody::catalog);
  // Stock availability of the kiosk menu, behind the kiosk switch.
  kiosk_body_route("/api/kiosk/availability", KioskBody::availability);

  // The active add-on groups of one item.
  svr.Get(R"(/api/kiosk/item/([^/]+)/modifiers)", [state](const Request& req, Response& res) {
    const std::string raw = req.matches[1].str();
    auto item_id = parse_i64(raw);
    if (!item_id) {
      send(res, refusal(400, "Invalid URL: Cannot parse `" + raw + "` to a `i64`"));
      return;
    }
    reading_database(req, res, [&] {
      json groups = state->with_db([&](db::Connection& c) {
        json out = json::array();
        for (const auto& m : list_item_modifier_rows(c, *item_id, false)) out.push_back(modifier_to_value(m));
        return out;
      });
      send(res, json_answer(json{{"modifiers", groups}}));
    });
  });

  // The active taxes and fees, and beside them the active discounts, so that the kiosk's estimate is the
  // sale's own pricing.
  svr.Get("/api/kiosk/charges", [state](const Request& req, Response& res) {
    reading_database(req, res, [&] {
      json answer = state->with_db([](db::Connection& c) {
        json charges = json::array();
        for (const auto& ch : list_charges(c, false)) charges.push_back(charge_to_value(ch));
        json discounts = json::array();
        for (const auto& d : list_discounts(c, false)) discounts.push_back(discount_to_value(d));
        return json{{"charges", std::move(charges)}, {"discounts", std::move(discounts)}};
      });
      send(res, json_answer(answer));
    });
  });

  // The receipt design.
  svr.Get("/api/receipt-settings", [state](const Request& req, Response& res) {
    reading_database(req, res, [&] {
      // A shop that never saved its receipt design has no row: that is no failure.
      json settings = state->with_db([](db::Connection& c) -> json {
        try {
          return receipt_settings_to_json(fetch_receipt_settings(c));
        } catch (const db::DbError& e) {
          if (std::string_view(e.what()) == db::kNoRows) return nullptr;
          throw;
        }
      });
      send(res, json_answer(json{{"settings", settings}}));
    });
  });

  // A kiosk order, behind the kiosk switch. The body is decoded before any lock is taken.
  svr.Post("/api/kiosk/orders", [state](const Request& req, Response& res) {
    LanAnswer answer = lan_create_kiosk_order(*state, req.get_header_value("Content-Type"), req.body);
    if (!answer.failure.empty()) log_request_failure(req, answer.status, answer.failure);
    send(res, std::move(answer));
  });

  // A new kiosk session id.
  svr.Get("/api/kiosk/session/next", [state](const Request& req, Response& res) {
    reading_database(req, res, [&] {
      std::string id = state->with_db([](db::Connection& c) { return new_kiosk_session_id(c); });
      send(res, json_answer(json{{"session_id", id}}));
    });
  });

  // The kiosk's look.
  svr.Get("/api/kiosk/settings/display", [state](const Request& req, Response& res) {
    reading_database(req, res, [&] {
      json config =
          state->with_db([](db::Connection& c) { return kiosk_display_config_to_value(load_kiosk_display_config(c)); });
      send(res, json_answer(json{{"config", config}}));
    });
  });

  // The kiosk's screensaver.
  svr.Get("/api/kiosk/settings/screensaver", [state](const Request& req, Response& res) {
    reading_database(req, res, [&] {
      json config = state->with_db(
          [](db::Connection& c) { return kiosk_screensaver_config_to_value(load_kiosk_screensaver_config(c)); });
      send(res, json_answer(json{{"config", config}}));
    });
  });

  // The newest undelivered receipt of a kiosk session.
  svr.Get(R"(/api/kiosk/session/([^/]+)/receipt)", [state](const Request& req, Response& res) {
    const std::string session = text::trim(req.matches[1].str());
    reading_database(req, res, [&] {
      json receipt = nullptr;
      if (!session.empty()) {
        receipt = state->with_db([&](db::Connection& c) -> json {
          auto r = current_kiosk_session_receipt(c, session);
          if (!r) return nullptr;
          return to_json_value(*r);
        });
      }
      send(res, json_answer(json{{"receipt", receipt}}));
    });
  });

  // The kiosk confirms it has shown its receipt.
  svr.Get(R"(/api/kiosk/session/([^/]+)/receipt/ack)", [state](const Request& req, Response& res) {
    std::optional<std::string> reference;
    try {
      reference = read_query(raw_query(req), {"reference"})[0];
    } catch (const std::invalid_argument& e) {
      send(res, refusal(400, std::string("Failed to deserialize query string: ") + e.what()));
      return;
    }
    const std::string session = text::trim(req.matches[1].str());
    reading_database(req, res, [&] {
      if (!session.empty()) {
        reference = text::trim_to_option(reference);
        // Waits for the file's write lock without holding the state's locks, so other kiosks' polls go on.
        state->with_db_writing([&](db::Connection& c) { acknowledge_kiosk_session_receipt(c, session, reference); });
      }
      send(res, json_answer(json{{"ok", true}}));
    });
  });

  // A picture by its address (the addresses that the item lists carry).
  svr.Get(R"(/pictures/[^/]+)", [state](const Request& req, Response& res) {
    const PictureReply reply = read_picture(*state, req.path);
    if (reply.status == 503) log_request_failure(req, 503, "the picture cannot be read");
    send_picture(res, reply);
  });

  // A kiosk PIN check, throttled per client address.
  svr.Get("/api/kiosk/security/verify", [state, &throttle](const Request& req, Response& res) {
    reading_database(req, res,
                     [&] { send(res, lan_verify_security_pin(*state, throttle, req.remote_addr, raw_query(req))); });
  });
}

LanAnswer json_answer(const json& body) {
  return LanAnswer{200, body.dump(-1, ' ', false, json::error_handler_t::replace), "application/json", {}};
}

LanAnswer lan_create_kiosk_order(SharedState& state, std::string_view content_type, std::string_view body) {
  const std::string type(content_type);
  const std::string mime = text::to_lower_ascii(text::trim_ascii(type.substr(0, type.find(';'))));
  const bool is_json = mime == "application/json" ||
                       (mime.rfind("application/", 0) == 0 && mime.size() > 5 && mime.ends_with("+json"));
  if (!is_json) return refusal(415, "Expected request with `Content-Type: application/json`");
  // Syntax errors answer 400; a repeated key (which does not fit the request) is answered 422 with
  // the other refusals of the record. Parsed without a callback: nlohmann's callback parser is
  // quadratic in the length of an array of objects, which a 2 MiB body would turn into minutes.
  // A body nested deeper than any order is refused before any tree is built: a tree of a million
  // nested arrays takes gigabytes.
  if (const auto at = nesting_beyond(body, kOrderNestingLimit)) {
    return refusal(400, "Failed to parse the request body as JSON: nesting deeper than " +
                            std::to_string(kOrderNestingLimit) + " levels at byte " + std::to_string(*at));
  }
  json parsed;
  try {
    parsed = json::parse(body.begin(), body.end());
  } catch (const json::exception& e) {
    return refusal(400, std::string("Failed to parse the request body as JSON: ") + e.what());
  }
  const std::vector<std::string> repeated_list = repeated_keys(body, false);
  const std::optional<std::string> repeated =
      repeated_list.empty() ? std::nullopt : std::optional<std::string>(repeated_list.front());
  CreateKioskOrderRequest request;
  try {
    if (repeated) throw DecodeError("duplicate field `" + *repeated + "`");
    request = read_record<CreateKioskOrderRequest>(parsed);
  } catch (const DecodeError& e) {
    return refusal(422, std::string("Failed to deserialize the JSON body into the target type: ") + e.what());
  }
  parsed = json();  // the decoded request is all that is kept while the order is placed
  try {
    return state.with_db_writing([&](db::Connection& c) -> LanAnswer {
      std::string switch_failure;
      bool enabled = false;
      try {
        enabled = kiosk_switch_on(c);
      } catch (const db::DbError& e) {
        // A switch that cannot be read is off: no order is taken on a guess.
        switch_failure = std::string("the kiosk switch cannot be read (") + e.what() + "), taken as off";
      }
      if (!enabled) {
        LanAnswer off = json_answer(json{{"error", "Kiosk mode is disabled."}});
        off.failure = std::move(switch_failure);
        return off;
      }
      try {
        return json_answer(json{{"order", kiosk_order_to_value(insert_kiosk_order(c, request))}});
      } catch (const KioskItemUnavailable& e) {
        // The page keeps the cart and shows which line to take out.
        LanAnswer refused = json_answer(json{{"error", e.what()}});
        refused.status = 422;
        return refused;
      } catch (const db::DbError&) {
        throw;
      } catch (const std::exception& e) {
        return json_answer(json{{"error", e.what()}});
      }
    });
  } catch (const db::DbError& e) {
    // Nothing was stored (the transaction rolled back, or the write lock stayed taken by another
    // program for the whole busy timeout): a failure, never an answer that looks like a refusal.
    LanAnswer failed = json_answer(json{{"error", "The counter cannot take the order right now. Please try again."}});
    failed.status = 503;
    failed.failure = e.what();
    return failed;
  }
}

LanAnswer lan_verify_security_pin(SharedState& state, PinThrottle& throttle, const std::string& client,
                                  const std::string& query) {
  std::vector<std::optional<std::string>> q;
  try {
    q = read_query(query, {"pin", "source"});
  } catch (const std::invalid_argument& e) {
    return refusal(400, std::string("Failed to deserialize query string: ") + e.what());
  }
  // Admitted and counted as a failure in one step; a refused check is answered unchecked, with the wait
  // before the next try, and counted in the log.
  const auto ticket = throttle.admit(client);
  if (!ticket) {
    const auto wait = throttle.wait_after_refusal(client);
    log_refused_pin_check(state, throttle, client);
    return json_answer(json{{"success", false}, {"throttled", true}, {"retry_after_seconds", wait.count()}});
  }
  const std::string pin = q[0].value_or("");
  const std::string source = q[1].value_or(kKioskVerifySourceLan);
  // The stored PIN is read under the state's lock, verified outside it, and the attempt logged in a
  // write whose wait for the file's lock holds no lock of the state.
  // A stored PIN that cannot be read is no wrong PIN: the check is taken back and the failure answered.
  std::optional<std::string> stored;
  try {
    stored = state.with_db([](db::Connection& c) { return read_stored_kiosk_pin(c); });
  } catch (const db::DbError&) {
    throttle.withdraw(*ticket);
    throw;
  }
  const bool ok = kiosk_pin_matches_stored(stored, pin);
  try {
    state.with_db_writing([&](db::Connection& c) { log_kiosk_pin_check(c, ok, source, KioskPinCaller::lan); });
  } catch (const db::DbError&) {
    // The log is best effort on the LAN caller.
  }
  throttle.settle(*ticket, ok);
  return json_answer(json{{"success", ok}});
}

}  // namespace korvane::lan
