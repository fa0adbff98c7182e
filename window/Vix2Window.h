#ifndef VIX2_WINDOW_H
#define VIX2_WINDOW_H

#include <Accelerant.h>
#include <DirectWindow.h>

#include "VDirectClient.h"

class BScreen;

// The window that shows the live video. It draws nothing itself: it hands
// every direct-access notice, unchanged, to its client (the consumer), whose producer
// paints the frames into the window's piece of the frame buffer. Every
// change of its size, and every change of the screen, reaches the
// application as '_wrs', so that the producer is reconnected at that size.
// Its commands come from the view's context menu: preset sizes, full screen,
// always on top and all workspaces; saving a picture and recording it hands
// on to the application.
class Vix2Window : public BDirectWindow {
public:
	Vix2Window(VDirectClient* client, BRect frame, const char* title, window_look look,
		window_feel feel, uint32 flags, uint32 workspaces);
	~Vix2Window() override;

	void MessageReceived(BMessage* message) override;
	bool QuitRequested() override;
	void FrameMoved(BPoint position) override;
	void FrameResized(float width, float height) override;
	void Zoom(BPoint origin, float width, float height) override;
	void ScreenChanged(BRect frame, color_space space) override;
	void DirectConnected(direct_buffer_info* info) override;

	// The content covers the screen it is on exactly.
	bool IsFullScreen();
	// Back to the windowed frame and the user's own mode, floating or not
	// (Esc); nothing when the window is not full screen.
	void LeaveFullScreen();
	// As the application last told ('kpst'): a source is shown, and it is
	// being recorded.
	bool HasSource() const { return fHasSource; }
	bool IsRecording() const { return fRecording; }

private:
	void _Resize(BMessage* message);
	// After a move, a resize or a screen change: a window no longer
	// covering the screen leaves full screen, and one put out of reach is
	// brought back.
	void _FollowFrame();
	// Pushes frame, keeping its size, until it lies on screen.
	static void _KeepOnScreen(BRect screen, BRect* frame);
	void _EnterFullScreen(BScreen& screen);
	void _LeaveFullScreen(BScreen& screen);
	// An extent as the window server accepts it: inside the window's size
	// limits, whatever came in.
	float _AcceptedExtent(float extent, bool horizontal);

	VDirectClient* fClient;
	display_mode fSavedMode;
	// Whether fSavedMode holds a mode read from the screen: without one
	// there is nothing to put back.
	bool fSavedModeValid;
	BRect fWindowedFrame;
	bool fFullScreen;
	bool fHasSource;
	bool fRecording;
};

#endif
