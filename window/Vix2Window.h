#ifndef VIX2_WINDOW_H
#define VIX2_WINDOW_H

#include <Accelerant.h>
#include <DirectWindow.h>

#include "VDirectClient.h"

// The window that shows the live video. It draws nothing itself: it hands
// every direct-access notice, unchanged, to its client (the consumer), whose producer
// paints the frames into the window's piece of the frame buffer. Every
// change of its size, and every change of the screen, reaches the
// application as '_wrs', so that the producer is reconnected at that size.
class Vix2Window : public BDirectWindow {
public:
	Vix2Window(VDirectClient* client, BRect frame, const char* title, window_look look,
		window_feel feel, uint32 flags, uint32 workspaces);
	~Vix2Window() override;

	bool QuitRequested() override;
	void FrameResized(float width, float height) override;
	void ScreenChanged(BRect frame, color_space space) override;
	void DirectConnected(direct_buffer_info* info) override;

private:
	VDirectClient* fClient;
	display_mode fSavedMode;
	// Whether fSavedMode holds a mode read from the screen: without one
	// there is nothing to put back.
	bool fSavedModeValid;
	BRect fWindowedFrame;
	bool fFullScreen;
};

#endif
