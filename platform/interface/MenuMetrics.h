#ifndef MENU_METRICS_H
#define MENU_METRICS_H

#include <GraphicsDefs.h>
#include <Point.h>

class BView;

// The sizes of menus and their items, shared by the menu that lays them
// out and the items that draw themselves.
namespace BPrivate {

// A column item: the check mark's room, the label, the shortcut (command
// symbol and letter) and the submenu arrow.
const float kMenuMarkWidth = 20;
const float kMenuRightMargin = 8;
const float kMenuArrowWidth = 12;
const float kMenuShortcutGap = 22;
const float kMenuCommandWidth = 9;
const float kMenuCommandGap = 3;
const float kMenuLetterWidth = 9;
const float kMenuItemExtraHeight = 4;
const float kMenuSeparatorHeight = 8;
// A menu's frame and the room above the first and below the last item.
const float kMenuBorder = 1;
const float kMenuPadding = 2;
// A row item.
const float kMenuBarItemPadding = 8;
const float kMenuBarHeightExtra = 5;

// The command key's symbol before a shortcut's letter, sitting on baseline
// at left; modifiers beyond the command key add shift's arrow above it.
void DrawCommandSymbol(BView* view, BPoint leftBaseline, uint32 modifiers, rgb_color color);

}

#endif
