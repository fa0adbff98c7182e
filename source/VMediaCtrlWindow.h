#ifndef V_MEDIA_CTRL_WINDOW_H
#define V_MEDIA_CTRL_WINDOW_H

#include <MediaDefs.h>
#include <Window.h>

class BLooper;
class BScrollView;
class BView;
class VViewport;

// The producer's own controls, as the media theme shows its parameter web.
// Rebuilt whenever the producer changes its web, on the tab that was
// selected; tells the target 'cqui' when the user closes it. Holds a roster
// reference on the producer of its own while it lives.
//
// A window that would not fit on the screen is made to fit, and its
// controls scroll. A window that fits keeps the frame it was given; one
// whose controls a rebuild makes larger grows as far as the screen lets
// it, and scrolls beyond.
class VMediaCtrlWindow : public BWindow {
public:
	// Takes view as its content; the caller shows the window.
	VMediaCtrlWindow(const BRect& frame, BLooper* target, BView* view, media_node node);
	~VMediaCtrlWindow() override;

	void MessageReceived(BMessage* message) override;
	bool QuitRequested() override;

private:
	void _Rebuild();
	// Shows view as the controls, scrolled when they need more room than
	// the window has.
	void _PlaceControls(BView* view);
	void _ScrollControls(bool horizontal, bool vertical);
	void _FitOnScreen();
	void _GrowFor(BView* view);
	void _SetSize(BPoint size, BRect usable);
	// Where the window's content can lie with its border and tab on the
	// screen.
	BRect _UsableFrame();

	BLooper* fTarget;
	BView* fControlView;
	media_node fNode;
	// Around the controls while they scroll; null before.
	BScrollView* fScrollView;
	VViewport* fViewport;
};

#endif
