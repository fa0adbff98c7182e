#ifndef V_MEDIA_CTRL_WINDOW_H
#define V_MEDIA_CTRL_WINDOW_H

#include <MediaDefs.h>
#include <Window.h>

class BLooper;
class BView;

// The producer's own controls, as the media theme shows its parameter web.
// Rebuilt whenever the producer changes its web, on the tab that was
// selected; tells the target 'cqui' when the user closes it. Holds a roster
// reference on the producer of its own while it lives.
class VMediaCtrlWindow : public BWindow {
public:
	// Takes view as its content; the caller shows the window.
	VMediaCtrlWindow(const BRect& frame, BLooper* target, BView* view, media_node node);
	~VMediaCtrlWindow() override;

	void MessageReceived(BMessage* message) override;
	bool QuitRequested() override;

private:
	void _Rebuild();

	BLooper* fTarget;
	BView* fControlView;
	media_node fNode;
};

#endif
