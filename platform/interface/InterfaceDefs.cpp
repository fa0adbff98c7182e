/*
 * Answers questions about the desktop as a whole. Workspaces and modifier keys come from the
 * server link, with 0 as the answer when there is none. Colours need no link: ui_color is a fixed
 * table, and tint_color computes from the colour it is given.
 */
#include <InterfaceDefs.h>

#include <algorithm>

#include "Look.h"
#include "ServerLink.h"


int32
count_workspaces()
{
	return ServerLink::kWorkspaceCount;
}


void
set_workspace_count(int32)
{
	// Always all of them.
}


int32
current_workspace()
{
	std::shared_ptr<ServerLink> server = ServerLink::Get();
	return server ? server->CurrentWorkspace() : 0;
}


uint32
modifiers()
{
	std::shared_ptr<ServerLink> server = ServerLink::Current();
	return server ? server->Modifiers() : 0;
}


void
activate_workspace(int32 workspace)
{
	// Without a link the request is dropped silently.
	if (std::shared_ptr<ServerLink> server = ServerLink::Get())
		server->ActivateWorkspace(workspace);
}


rgb_color
ui_color(color_which which)
{
	// Several names share one colour, and a name not listed gets the text colour.
	switch (which) {
		case B_PANEL_BACKGROUND_COLOR:
		case B_MENU_BACKGROUND_COLOR:
		case B_CONTROL_BACKGROUND_COLOR:
			return kPanelColor;
		case B_WINDOW_TAB_COLOR:
			return kActiveTabColor;
		case B_WINDOW_INACTIVE_TAB_COLOR:
			return kInactiveTabColor;
		case B_KEYBOARD_NAVIGATION_COLOR:
		case B_NAVIGATION_PULSE_COLOR:
		case B_CONTROL_HIGHLIGHT_COLOR:
			return make_color(0, 0, 229);
		case B_DESKTOP_COLOR:
			return kDesktopColor;
		case B_MENU_SELECTION_BACKGROUND_COLOR:
			return kDeskbarSelectedColor;
		case B_MENU_SELECTED_BORDER_COLOR:
		case B_CONTROL_BORDER_COLOR:
			return kBorderDarkColor;
		case B_DOCUMENT_BACKGROUND_COLOR:
		case B_SHINE_COLOR:
			return make_color(255, 255, 255);
		case B_SHADOW_COLOR:
			return kBorderShadowColor;
		case B_TOOLTIP_BACKGROUND_COLOR:
			return make_color(255, 255, 208);
		case B_WINDOW_INACTIVE_TEXT_COLOR:
			return make_color(80, 80, 80);
		default:
			return kTextColor;
	}
}


rgb_color
tint_color(rgb_color color, float tint)
{
	// A tint of 1 changes nothing, 0 gives white and 2 gives black. A channel of 100 becomes 100 +
	// 155 * 0.5 = 177.5, rounded to 178, at 0.5, and 50 at 1.5. The clamp catches tints outside 0
	// to 2, and alpha is passed through.
	auto channel = [tint](uint8 value) -> uint8 {
		float result = tint <= 1 ? value + (255 - value) * (1 - tint) : value * (2 - tint);
		return (uint8)std::clamp(result + 0.5f, 0.0f, 255.0f);
	};
	return make_color(channel(color.red), channel(color.green), channel(color.blue), color.alpha);
}
