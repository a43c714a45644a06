#pragma once
// The bodies of the kiosk's polled LAN routes, kept in the state's LAN answer cache: built once per
// state of the database and answered as the same text (with the same version) until a change is
// committed. Built on the state's reading connection, so that a rebuild does not wait for a sale.
#include <memory>

#include "backend/lan/shared_state.hpp"
#include "lib/answer_cache.hpp"

namespace korvane::lan {

// {"items":[...]}: the kiosk's items in their value form (keys in byte order), behind the kiosk switch;
// an empty list when the items cannot be read.
std::shared_ptr<const CachedAnswer> kiosk_catalog_body(SharedState& state);
// {"items":[{"id","in_stock","name","stock_qty","unit"}, ...]} of the same items.
std::shared_ptr<const CachedAnswer> kiosk_availability_body(SharedState& state);

// The kiosk switch: on when the store row holds 1, and while there is no store row yet (a new shop).
// Throws db::DbError when it cannot be read: the callers then take it as off.
bool kiosk_switch_on(db::Connection& c);

enum class KioskBody { catalog, availability };
// The body kept for the database as it stands now, found without waiting for anything: null when it
// would have to be built, or when that cannot be told at once (the reading connection is in use, the
// file is locked). Never an answer older than the last committed write.
std::shared_ptr<const CachedAnswer> kept_kiosk_body(SharedState& state, KioskBody which);

}  // namespace korvane::lan
