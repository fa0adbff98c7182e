#include "Vix2Window.h"

#include <Application.h>
#include <Message.h>
#include <Screen.h>
#include <View.h>


Vix2Window::Vix2Window(VDirectClient* client, BRect frame, const char* title, window_look look,
	window_feel feel, uint32 flags, uint32 workspaces)
	: BDirectWindow(frame, title, look, feel, flags, workspaces),
	  fClient(client),
	  fSavedMode(),
	  fSavedModeValid(false),
	  fWindowedFrame(0, 0, -1, -1),
	  fFullScreen(false)
{
	// The picture covers the content; the view carries the pulse.
	AddChild(new BView(Bounds(), B_EMPTY_STRING, B_FOLLOW_ALL, B_PULSE_NEEDED));

	// Content left edge on a multiple of 4 pixels, width a multiple of 4.
	SetWindowAlignment(B_PIXEL_ALIGNMENT, 4, 0, 4, 0, 0, 0, 0, 0);
	AddShortcut('F', 0, new BMessage(B_ZOOM));
	SetPulseRate(2500000);

	fSavedModeValid = BScreen(B_MAIN_SCREEN_ID).GetMode(&fSavedMode) == B_OK;
}


Vix2Window::~Vix2Window()
{
	if (fFullScreen && fSavedModeValid)
		BScreen(B_MAIN_SCREEN_ID).SetMode(&fSavedMode, false);
}


bool
Vix2Window::QuitRequested()
{
	// A close request that came as a message (the close box, a script)
	// quits the whole program; the application's own quit asks directly.
	if (CurrentMessage() != nullptr) {
		if (be_app != nullptr)
			be_app->PostMessage(B_QUIT_REQUESTED);
		return false;
	}
	return true;
}


void
Vix2Window::FrameResized(float width, float height)
{
	BMessage message('_wrs');
	message.AddInt32("width", int32(width));
	message.AddInt32("height", int32(height));
	if (be_app != nullptr)
		be_app->PostMessage(&message);
}


void
Vix2Window::ScreenChanged(BRect, color_space)
{
	// Every screen change reconnects, even one that keeps the size.
	BRect frame = Frame();
	FrameResized(frame.right - frame.left, frame.bottom - frame.top);
}


void
Vix2Window::DirectConnected(direct_buffer_info* info)
{
	fClient->SwitchContext(info);
}
