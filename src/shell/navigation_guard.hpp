#pragma once
// What the window lets the user do to leave the page it shows: its context menu offers no navigation, and
// while the kiosk holds the window no key or mouse button steps through the history. Display-free, so the
// rules can be checked without a window.
#include <gdk/gdk.h>
#include <webkit2/webkit2.h>

namespace korvane::shell {

// Whether the context menu keeps an item of this action: the editing actions (cut, copy, paste, delete,
// select all), and only in an editable field. Everything else (back, forward, stop, reload, links,
// images, media, the inspector) is removed.
bool context_menu_keeps(WebKitContextMenuAction action, bool editable);

// Removes from the menu every item that context_menu_keeps refuses, and the separators left at either end
// or next to each other. Answers whether any item is left (the menu is not shown otherwise).
bool filter_context_menu(WebKitContextMenu* menu, bool editable);

// Whether a key press steps through the history or reloads the page: Alt+Left/Right/Home, the Back,
// Forward, Reload and Refresh keys, F5 and Ctrl+R with any further modifiers.
bool is_navigation_key(guint keyval, GdkModifierType state);

// Whether a mouse button is the back (8) or forward (9) button.
bool is_history_button(guint button);

}  // namespace korvane::shell
