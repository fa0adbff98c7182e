#ifndef LOOK_H
#define LOOK_H

#include <GraphicsDefs.h>

// The classic look: every size and colour of the desktop, the window
// decorations, the Deskbar and the cursor, in one place.

const rgb_color kDesktopColor = { 51, 102, 152, 255 };
const rgb_color kPanelColor = { 216, 216, 216, 255 };
const rgb_color kTextColor = { 0, 0, 0, 255 };

// Window borders: a thin grey frame with light and dark edges.
const int32 kBorderWidth = 5;
const rgb_color kBorderColor = { 216, 216, 216, 255 };
const rgb_color kBorderLightColor = { 255, 255, 255, 255 };
const rgb_color kBorderShadowColor = { 152, 152, 152, 255 };
const rgb_color kBorderDarkColor = { 96, 96, 96, 255 };

// The title tab sits on the border's top-left corner, only as wide as its
// title and boxes (and never wider than the window).
const int32 kTabHeight = 21;
const int32 kFloatingTabHeight = 17;
const int32 kTabPadding = 6;
const int32 kTabBoxSize = 13;
const int32 kFloatingTabBoxSize = 10;
const int32 kTabBoxGap = 7;
const rgb_color kActiveTabColor = { 255, 203, 0, 255 };
const rgb_color kActiveTabLightColor = { 255, 237, 120, 255 };
const rgb_color kActiveTabShadowColor = { 205, 150, 0, 255 };
const rgb_color kInactiveTabColor = { 232, 232, 232, 255 };
const rgb_color kInactiveTabLightColor = { 255, 255, 255, 255 };
const rgb_color kInactiveTabShadowColor = { 184, 184, 184, 255 };
const rgb_color kTabFrameColor = { 96, 96, 96, 255 };

// The corner of the border that resizes a resizable window.
const int32 kResizeCornerSize = 16;

// The Deskbar.
const int32 kDeskbarWidth = 140;
const int32 kDeskbarExpandedWidth = 160;
const int32 kDeskbarLeafHeight = 30;
const int32 kDeskbarEntryHeight = 20;
const int32 kDeskbarTrayHeight = 22;
const int32 kDeskbarMinimumEntries = 3;
// The side of an entry's icon, as a program's mini icon has it.
const int32 kDeskbarIconSize = 16;
const rgb_color kDeskbarColor = { 216, 216, 216, 255 };
const rgb_color kDeskbarLightColor = { 255, 255, 255, 255 };
const rgb_color kDeskbarShadowColor = { 152, 152, 152, 255 };
const rgb_color kDeskbarDarkColor = { 96, 96, 96, 255 };
const rgb_color kDeskbarSelectedColor = { 184, 184, 184, 255 };

#endif
