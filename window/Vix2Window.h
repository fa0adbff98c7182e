#ifndef VIX2_WINDOW_H
#define VIX2_WINDOW_H

#include <Accelerant.h>
#include <DirectWindow.h>

class Vix2Consumer;

// The window that shows the live video. It draws nothing itself: it hands
// every direct-access notice, unchanged, to its consumer, whose producer
// paints the frames into the window's piece of the frame buffer. Every
// change of its size, and every change of the screen, reaches the
// application as '_wrs', so that the producer is reconnected at that size.
class Vix2Window : public BDirectWindow {
public:
	Vix2Window(Vix2Consumer* consumer, BRect frame, const char* title, window_look look,
		window_feel feel, uint32 flags, uint32 workspaces);
	virtual ~Vix2Window();

	virtual bool QuitRequested();
	virtual void FrameResized(float width, float height);
	virtual void ScreenChanged(BRect frame, color_space space);
	virtual void DirectConnected(direct_buffer_info* info);

private:
	Vix2Consumer* fConsumer;
	display_mode fSavedMode;
	// Whether fSavedMode holds a mode read from the screen: without one
	// there is nothing to put back.
	bool fSavedModeValid;
	BRect fWindowedFrame;
	bool fFullScreen;
};

#endif
