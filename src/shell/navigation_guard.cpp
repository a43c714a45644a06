/*
 * Holds the rules that keep the user on the page: which context menu items stay, and which keys
 * and mouse buttons count as navigation. filter_context_menu applies context_menu_keeps to a real
 * menu in two passes, first the items and then the separators, because only after the first pass
 * is it known which separators still stand between two items.
 */
#include "shell/navigation_guard.hpp"

namespace korvane::shell {

bool context_menu_keeps(WebKitContextMenuAction action, bool editable) {
  if (!editable) return false;
  switch (action) {
    case WEBKIT_CONTEXT_MENU_ACTION_CUT:
    case WEBKIT_CONTEXT_MENU_ACTION_COPY:
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE:
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT:
    case WEBKIT_CONTEXT_MENU_ACTION_DELETE:
    case WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL:
      return true;
    default:
      return false;
  }
}

bool filter_context_menu(WebKitContextMenu* menu, bool editable) {
  // Walks a copy of the list, since webkit_context_menu_remove changes the menu's own list during
  // the loop.
  GList* items = g_list_copy(webkit_context_menu_get_items(menu));
  for (GList* i = items; i; i = i->next) {
    auto* item = WEBKIT_CONTEXT_MENU_ITEM(i->data);
    if (webkit_context_menu_item_is_separator(item)) continue;
    if (!context_menu_keeps(webkit_context_menu_item_get_stock_action(item), editable))
      webkit_context_menu_remove(menu, item);
  }
  g_list_free(items);
  // Separators only between two kept items.
  items = g_list_copy(webkit_context_menu_get_items(menu));
  bool after_item = false;
  WebKitContextMenuItem* pending = nullptr;
  // Separator, Cut, separator, separator, Paste, separator: the first goes because no item
  // precedes it, the second waits in pending, the third goes because one is pending, Paste
  // confirms the second, and the last is still pending after the loop and goes there.
  for (GList* i = items; i; i = i->next) {
    auto* item = WEBKIT_CONTEXT_MENU_ITEM(i->data);
    if (!webkit_context_menu_item_is_separator(item)) {
      after_item = true;
      pending = nullptr;
    } else if (!after_item || pending) {
      webkit_context_menu_remove(menu, item);
    } else {
      pending = item;
    }
  }
  if (pending) webkit_context_menu_remove(menu, pending);
  g_list_free(items);
  return webkit_context_menu_get_n_items(menu) > 0;
}

bool is_navigation_key(guint keyval, GdkModifierType state) {
  const bool alt = state & GDK_MOD1_MASK;
  const bool ctrl = state & GDK_CONTROL_MASK;
  // Each modifier is tested by its own bit, so Caps Lock or Shift held as well changes nothing.
  switch (keyval) {
    case GDK_KEY_Left:
    case GDK_KEY_KP_Left:
    case GDK_KEY_Right:
    case GDK_KEY_KP_Right:
    case GDK_KEY_Home:
    case GDK_KEY_KP_Home:
      return alt;
    case GDK_KEY_Back:
    case GDK_KEY_Forward:
    case GDK_KEY_Reload:
    case GDK_KEY_Refresh:
    case GDK_KEY_F5:
      return true;
    case GDK_KEY_r:
    case GDK_KEY_R:
      return ctrl;
    default:
      return false;
  }
}

bool is_history_button(guint button) { return button == 8 || button == 9; }

}  // namespace korvane::shell
