/*
 * Answers questions about the one screen by passing them to the current ServerLink. A BScreen
 * holds nothing but whether it was made for a valid screen; geometry, colour space and modes are
 * fetched anew on each call. Each query takes its own shared pointer to the link, which keeps the
 * link alive until the call returns, and falls back to an error or an empty value when there is
 * none.
 */
#include <Screen.h>

#include <string.h>

#include <Window.h>

#include "ServerLink.h"


BScreen::BScreen(screen_id id)
	: fValid(id.id == B_MAIN_SCREEN_ID.id)
{
}


// The window is not looked at, so even a null pointer gives a valid screen.
BScreen::BScreen(BWindow*)
	: fValid(true)
{
}


BScreen::~BScreen()
{
}


bool
BScreen::IsValid()
{
	return fValid && ServerLink::Get() != nullptr;
}


status_t
BScreen::SetToNext()
{
	// There is one screen.
	return B_ERROR;
}


color_space
BScreen::ColorSpace()
{
	std::shared_ptr<ServerLink> server = fValid ? ServerLink::Get() : nullptr;
	return server ? server->ScreenColorSpace() : B_NO_COLOR_SPACE;
}


BRect
BScreen::Frame()
{
	std::shared_ptr<ServerLink> server = fValid ? ServerLink::Get() : nullptr;
	return server ? server->ScreenFrame() : BRect();
}


screen_id
BScreen::ID()
{
	return fValid ? B_MAIN_SCREEN_ID : screen_id { -1 };
}


status_t
BScreen::GetMode(display_mode* mode)
{
	if (mode == nullptr)
		return B_BAD_VALUE;
	std::shared_ptr<ServerLink> server = fValid ? ServerLink::Get() : nullptr;
	if (!server)
		return B_ERROR;
	*mode = server->CurrentMode();
	return B_OK;
}


status_t
BScreen::GetMode(uint32 workspace, display_mode* mode)
{
	// ~0u is accepted besides the indices below kWorkspaceCount. The number is dropped after the
	// check, so all accepted workspaces report the same mode.
	if (workspace >= (uint32)ServerLink::kWorkspaceCount && workspace != ~0u)
		return B_BAD_VALUE;
	return GetMode(mode);
}


status_t
BScreen::SetMode(display_mode* mode, bool)
{
	if (mode == nullptr)
		return B_BAD_VALUE;
	std::shared_ptr<ServerLink> server = fValid ? ServerLink::Get() : nullptr;
	if (!server)
		return B_ERROR;
	return server->SetMode(*mode);
}


status_t
BScreen::SetMode(uint32 workspace, display_mode* mode, bool makeDefault)
{
	if (workspace >= (uint32)ServerLink::kWorkspaceCount && workspace != ~0u)
		return B_BAD_VALUE;
	return SetMode(mode, makeDefault);
}


// On success the caller owns the array and frees it with delete[]. When memory runs out, *modeList
// is null and *count is left untouched.
status_t
BScreen::GetModeList(display_mode** modeList, uint32* count)
{
	if (modeList == nullptr || count == nullptr)
		return B_BAD_VALUE;
	std::shared_ptr<ServerLink> server = fValid ? ServerLink::Get() : nullptr;
	if (!server)
		return B_ERROR;
	// An empty list still allocates one element, so success hands out a real array together with a
	// count of 0.
	std::vector<display_mode> modes = server->ModeList();
	*modeList = new (std::nothrow) display_mode[modes.size() > 0 ? modes.size() : 1];
	if (*modeList == nullptr)
		return B_NO_MEMORY;
	if (!modes.empty())
		memcpy(*modeList, modes.data(), modes.size() * sizeof(display_mode));
	*count = (uint32)modes.size();
	return B_OK;
}


status_t
BScreen::WaitForRetrace()
{
	return WaitForRetrace(B_INFINITE_TIMEOUT);
}


status_t
BScreen::WaitForRetrace(bigtime_t)
{
	// A simulated screen has no retrace; a frame at 60 Hz is waited out.
	snooze(16667);
	return B_OK;
}


status_t
set_screen_space(int32 index, uint32 space, bool)
{
	// Index 0 is the one screen there is.
	if (index != 0)
		return B_BAD_VALUE;
	std::shared_ptr<ServerLink> server = ServerLink::Get();
	if (!server)
		return B_ERROR;
	return server->SetScreenSpace(space);
}
