#include "Vix2Window.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include <Application.h>
#include <InterfaceDefs.h>
#include <Message.h>
#include <Screen.h>

#include "VUtility.h"
#include "Vix2View.h"


namespace {

// The 640 by 480 modes full screen tries, best first.
const uint32 kFullScreenSpaces[] = { B_32_BIT_640x480, B_16_BIT_640x480, B_15_BIT_640x480 };
const float kFullScreenWidth = 639.0f;
const float kFullScreenHeight = 479.0f;

// What a 'size' message without fields asks for.
const float kDefaultWidth = 640.0f;
const float kDefaultHeight = 480.0f;

// How much of the window, at least, the screen shows wherever it is put.
const float kReachableSize = 32.0f;


void
ReportFailure(const char* call, status_t status)
{
	fprintf(stderr, "%s: %s\n", call, strerror(status));
}

}


Vix2Window::Vix2Window(VDirectClient* client, BRect frame, const char* title, window_look look,
	window_feel feel, uint32 flags, uint32 workspaces)
	: BDirectWindow(frame, title, look, feel, flags, workspaces),
	  fClient(client),
	  fSavedMode(),
	  fSavedModeValid(false),
	  fWindowedFrame(0, 0, -1, -1),
	  fFullScreen(false),
	  fHasSource(false),
	  fRecording(false)
{
	AddChild(new Vix2View(Bounds(), B_EMPTY_STRING, B_FOLLOW_ALL, B_PULSE_NEEDED));

	// Content left edge on a multiple of 4 pixels, width a multiple of 4.
	SetWindowAlignment(B_PIXEL_ALIGNMENT, 4, 0, 4, 0, 0, 0, 0, 0);
	AddShortcut('F', 0, new BMessage(B_ZOOM));
	AddShortcut('S', 0, new BMessage('psav'));
	AddShortcut('R', 0, new BMessage('rtog'));
	// Drives the view's cursor hiding.
	SetPulseRate(2500000);

	fSavedModeValid = BScreen(B_MAIN_SCREEN_ID).GetMode(&fSavedMode) == B_OK;
}


Vix2Window::~Vix2Window()
{
	if (fFullScreen && fSavedModeValid)
		BScreen(B_MAIN_SCREEN_ID).SetMode(&fSavedMode, false);
}


void
Vix2Window::MessageReceived(BMessage* message)
{
	switch (message->what) {
		case B_ZOOM:
			// The window's dispatch has called Zoom() already.
			break;

		case 'atop':
			if (Feel() == B_FLOATING_ALL_WINDOW_FEEL) {
				SetLook(B_TITLED_WINDOW_LOOK);
				SetFeel(B_NORMAL_WINDOW_FEEL);
			} else {
				SetLook(B_FLOATING_WINDOW_LOOK);
				SetFeel(B_FLOATING_ALL_WINDOW_FEEL);
			}
			break;

		case 'awks':
			if (Workspaces() == B_ALL_WORKSPACES)
				SetWorkspaces(1u << current_workspace());
			else
				SetWorkspaces(B_ALL_WORKSPACES);
			break;

		case 'copn':
		case 'cqui':
		case 'psav':
		case 'rtog':
			be_app->PostMessage(message);
			break;

		case 'kpst':
			// What the application keeps of the picture, for the menu.
			if (message->FindBool("source", &fHasSource) != B_OK)
				fHasSource = false;
			if (message->FindBool("recording", &fRecording) != B_OK)
				fRecording = false;
			break;

		case 'hoge':
			be_app->PostMessage(B_SCREEN_CHANGED);
			break;

		case 'size':
			_Resize(message);
			break;

		default:
			BDirectWindow::MessageReceived(message);
	}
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
Vix2Window::FrameMoved(BPoint)
{
	_FollowFrame();
}


void
Vix2Window::FrameResized(float width, float height)
{
	_FollowFrame();
	BMessage message('_wrs');
	message.AddInt32("width", int32(_AcceptedExtent(width, true)));
	message.AddInt32("height", int32(_AcceptedExtent(height, false)));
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


bool
Vix2Window::IsFullScreen()
{
	return Frame() == BScreen(this).Frame();
}


void
Vix2Window::LeaveFullScreen()
{
	BScreen screen(this);
	if (Frame() == screen.Frame())
		_LeaveFullScreen(screen);
}


void
Vix2Window::_FollowFrame()
{
	BScreen screen(this);
	BRect frame = Frame();
	if (frame == screen.Frame())
		return;
	// Taken out of full screen by other means (a frame set by a script):
	// the user's own mode comes back with it.
	if (fFullScreen) {
		fFullScreen = false;
		display_mode mode;
		if (fSavedModeValid && screen.GetMode(&mode) == B_OK
			&& memcmp(&mode, &fSavedMode, sizeof(mode)) != 0) {
			status_t status = screen.SetMode(&fSavedMode, false);
			if (status != B_OK)
				ReportFailure("BScreen::SetMode", status);
		}
	}
	// Wherever it was put, enough of it stays on the screen to be reached.
	BRect screenFrame = screen.Frame();
	BRect shown = frame & screenFrame;
	if (shown.IsValid() && shown.Width() + 1 >= kReachableSize
		&& shown.Height() + 1 >= kReachableSize) {
		return;
	}
	_KeepOnScreen(screenFrame, &frame);
	MoveTo(frame.LeftTop());
}


// #pragma mark - preset sizes


void
Vix2Window::_Resize(BMessage* message)
{
	BRect frame = Frame();

	float width = kDefaultWidth;
	float height = kDefaultHeight;
	message->FindFloat("width", &width);
	message->FindFloat("height", &height);
	width = _AcceptedExtent(width, true);
	height = _AcceptedExtent(height, false);
	if (width == frame.right - frame.left && height == frame.bottom - frame.top)
		return;

	// A new size leaves full screen, floating or not: the window is never
	// left in the full-screen mode without covering the screen.
	LeaveFullScreen();

	// The new size, centred on the frame the window has now, in the screen
	// it is on now: after leaving full screen, the restored ones.
	BRect screen = BScreen(this).Frame();
	BRect current = Frame();
	BRect next(0, 0, width, height);
	next.OffsetTo(
		current.left + (current.right - current.left) * 0.5f - (next.right - next.left) * 0.5f,
		current.top + (current.bottom - current.top) * 0.5f - (next.bottom - next.top) * 0.5f);
	if (!screen.Contains(next))
		_KeepOnScreen(screen, &next);

	Hide();
	MoveTo(next.left, next.top);
	ResizeTo(next.right - next.left, next.bottom - next.top);
	Show();
}


void
Vix2Window::_KeepOnScreen(BRect screen, BRect* frame)
{
	if (frame->bottom > screen.bottom)
		frame->OffsetBy(0, screen.bottom - frame->bottom);
	if (frame->right > screen.right)
		frame->OffsetBy(screen.right - frame->right, 0);
	if (screen.top > frame->top)
		frame->OffsetBy(0, screen.top - frame->top);
	if (screen.left > frame->left)
		frame->OffsetBy(screen.left - frame->left, 0);
	// A frame that ends in the screen's corner, as every frame larger than
	// the screen does, goes to where new windows go.
	if (screen.left >= frame->left && screen.top >= frame->top)
		frame->OffsetTo(VUtility::StandardWindowLocation());
}


float
Vix2Window::_AcceptedExtent(float extent, bool horizontal)
{
	float minWidth;
	float maxWidth;
	float minHeight;
	float maxHeight;
	GetSizeLimits(&minWidth, &maxWidth, &minHeight, &maxHeight);
	float least = horizontal ? minWidth : minHeight;
	float most = horizontal ? maxWidth : maxHeight;
	if (isnan(extent))
		return least;
	return fminf(fmaxf(extent, least), most);
}


// #pragma mark - full screen


void
Vix2Window::Zoom(BPoint, float, float)
{
	// A floating window or one on every workspace never covers the screen.
	if (Feel() == B_FLOATING_ALL_WINDOW_FEEL || Workspaces() == B_ALL_WORKSPACES)
		return;

	BScreen screen(this);
	if (Frame() == screen.Frame())
		_LeaveFullScreen(screen);
	else
		_EnterFullScreen(screen);
}


void
Vix2Window::_LeaveFullScreen(BScreen& screen)
{
	Hide();
	if (fSavedModeValid) {
		status_t status = screen.SetMode(&fSavedMode, false);
		if (status != B_OK)
			ReportFailure("BScreen::SetMode", status);
	}
	// A window brought to cover the screen by other means has no windowed
	// frame to go back to: it keeps its size.
	if (fWindowedFrame.IsValid()) {
		ResizeTo(
			fWindowedFrame.right - fWindowedFrame.left, fWindowedFrame.bottom - fWindowedFrame.top);
		MoveTo(fWindowedFrame.left, fWindowedFrame.top);
	}
	Show();
	fFullScreen = false;
}


void
Vix2Window::_EnterFullScreen(BScreen& screen)
{
	fWindowedFrame = Frame();
	// A window that never left full screen (no mode could be set, or it
	// floated when a size asked it to leave) still holds the mode it found:
	// the mode now may be its own.
	status_t status = B_OK;
	if (!fFullScreen) {
		status = screen.GetMode(&fSavedMode);
		if (status == B_OK)
			fSavedModeValid = true;
		else
			ReportFailure("BScreen::GetMode", status);
	}

	Hide();
	for (uint32 space : kFullScreenSpaces) {
		status = set_screen_space(screen.ID().id, space, false);
		if (status != B_OK) {
			ReportFailure("set_screen_space", status);
			continue;
		}
		MoveTo(0, 0);
		BRect frame = Frame();
		if (frame.right - frame.left == kFullScreenWidth
			&& frame.bottom - frame.top == kFullScreenHeight) {
			// No size notice comes for an unchanged size, yet the producer
			// must be reconnected in the new mode.
			FrameResized(kFullScreenWidth, kFullScreenHeight);
		} else
			ResizeTo(kFullScreenWidth, kFullScreenHeight);
		break;
	}
	Show();
	fFullScreen = true;
}
