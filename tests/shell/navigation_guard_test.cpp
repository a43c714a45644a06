// The window's rules for leaving its page: what its context menu keeps, and which keys and mouse buttons
// step through the history.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/navigation_guard.hpp"

using namespace korvane::shell;

namespace {

// The actions of a menu, in order; a separator reads as NO_ACTION.
std::vector<WebKitContextMenuAction> actions_of(WebKitContextMenu* menu) {
  std::vector<WebKitContextMenuAction> out;
  for (GList* i = webkit_context_menu_get_items(menu); i; i = i->next) {
    auto* item = WEBKIT_CONTEXT_MENU_ITEM(i->data);
    out.push_back(webkit_context_menu_item_is_separator(item) ? WEBKIT_CONTEXT_MENU_ACTION_NO_ACTION
                                                              : webkit_context_menu_item_get_stock_action(item));
  }
  return out;
}

constexpr auto SEP = WEBKIT_CONTEXT_MENU_ACTION_NO_ACTION;

// A menu of stock items; NO_ACTION stands for a separator and CUSTOM for an item of the page's own.
WebKitContextMenu* menu_of(const std::vector<WebKitContextMenuAction>& actions) {
  WebKitContextMenu* menu = webkit_context_menu_new();
  for (auto a : actions) {
    if (a == SEP) {
      webkit_context_menu_append(menu, webkit_context_menu_item_new_separator());
    } else if (a == WEBKIT_CONTEXT_MENU_ACTION_CUSTOM) {
      GSimpleAction* action = g_simple_action_new("page-item", nullptr);
      webkit_context_menu_append(menu, webkit_context_menu_item_new_from_gaction(G_ACTION(action), "Page item", nullptr));
      g_object_unref(action);
    } else {
      webkit_context_menu_append(menu, webkit_context_menu_item_new_from_stock_action(a));
    }
  }
  return menu;
}

}  // namespace

TEST(ContextMenu, OnlyEditingInTextFieldsIsKept) {
  struct Case {
    std::vector<WebKitContextMenuAction> offered;
    bool editable;
    std::vector<WebKitContextMenuAction> kept;
  };
  const std::vector<Case> cases = {
      // The page itself: WebKit's navigation menu goes entirely.
      {{WEBKIT_CONTEXT_MENU_ACTION_GO_BACK, WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD, WEBKIT_CONTEXT_MENU_ACTION_STOP,
        WEBKIT_CONTEXT_MENU_ACTION_RELOAD},
       false,
       {}},
      // Selected text, a link, an image: nothing to offer outside a field.
      {{WEBKIT_CONTEXT_MENU_ACTION_COPY, SEP, WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK,
        WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW, WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_IMAGE_TO_DISK,
        WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT},
       false,
       {}},
      // A text field: cut, copy, paste, delete and select all, with the separator between them kept once.
      {{WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS, SEP, WEBKIT_CONTEXT_MENU_ACTION_CUT,
        WEBKIT_CONTEXT_MENU_ACTION_COPY, WEBKIT_CONTEXT_MENU_ACTION_PASTE, WEBKIT_CONTEXT_MENU_ACTION_DELETE, SEP,
        WEBKIT_CONTEXT_MENU_ACTION_GO_BACK, SEP, WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL, SEP,
        WEBKIT_CONTEXT_MENU_ACTION_INPUT_METHODS, WEBKIT_CONTEXT_MENU_ACTION_UNICODE,
        WEBKIT_CONTEXT_MENU_ACTION_INSERT_EMOJI, WEBKIT_CONTEXT_MENU_ACTION_RELOAD},
       true,
       {WEBKIT_CONTEXT_MENU_ACTION_CUT, WEBKIT_CONTEXT_MENU_ACTION_COPY, WEBKIT_CONTEXT_MENU_ACTION_PASTE,
        WEBKIT_CONTEXT_MENU_ACTION_DELETE, SEP, WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL}},
      {{WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT, WEBKIT_CONTEXT_MENU_ACTION_CUSTOM}, true,
       {WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT}},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    WebKitContextMenu* menu = menu_of(cases[i].offered);
    EXPECT_EQ(filter_context_menu(menu, cases[i].editable), !cases[i].kept.empty()) << "case " << i;
    EXPECT_EQ(actions_of(menu), cases[i].kept) << "case " << i;
    g_object_unref(menu);
  }
}

TEST(NavigationKeys, HistoryStepsAndReloadsAreTold) {
  const auto none = static_cast<GdkModifierType>(0);
  struct Case {
    guint key;
    GdkModifierType state;
    bool navigates;
  };
  const std::vector<Case> cases = {
      {GDK_KEY_Left, GDK_MOD1_MASK, true},
      {GDK_KEY_Right, GDK_MOD1_MASK, true},
      {GDK_KEY_KP_Left, GDK_MOD1_MASK, true},
      {GDK_KEY_Home, GDK_MOD1_MASK, true},
      {GDK_KEY_Back, none, true},
      {GDK_KEY_Forward, none, true},
      {GDK_KEY_Reload, none, true},
      {GDK_KEY_F5, none, true},
      {GDK_KEY_F5, GDK_CONTROL_MASK, true},
      {GDK_KEY_r, GDK_CONTROL_MASK, true},
      {GDK_KEY_R, static_cast<GdkModifierType>(GDK_CONTROL_MASK | GDK_SHIFT_MASK), true},
      // Typing and moving in a field stay the page's.
      {GDK_KEY_Left, none, false},
      {GDK_KEY_Left, GDK_CONTROL_MASK, false},
      {GDK_KEY_BackSpace, none, false},
      {GDK_KEY_Escape, none, false},
      {GDK_KEY_r, none, false},
      {GDK_KEY_Home, none, false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_navigation_key(c.key, c.state), c.navigates) << c.key << " " << c.state;
}

TEST(NavigationKeys, BackAndForwardButtons) {
  for (guint button : {1u, 2u, 3u, 4u, 5u}) EXPECT_FALSE(is_history_button(button)) << button;
  EXPECT_TRUE(is_history_button(8));
  EXPECT_TRUE(is_history_button(9));
}
