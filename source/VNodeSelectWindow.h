#ifndef V_NODE_SELECT_WINDOW_H
#define V_NODE_SELECT_WINDOW_H

#include <vector>

#include <MediaAddOn.h>
#include <Window.h>

class BMenu;

// The modal window that asks which video producer to show: the system's
// default video input first, then the installed producers of the
// physical-input kind that are not running already. OK posts 'hoge' to the
// application, with the chosen installed producer's record or, for the
// default input, without one; Cancel asks the application to quit, unless
// the window was opened to choose again while a picture shows, when it only
// closes. With nothing installed to offer, Show() reports the default input
// at once and the window is never seen.
class VNodeSelectWindow : public BWindow {
public:
	// Only frame's top-left corner counts: the window sizes itself.
	VNodeSelectWindow(BRect frame, const char* title, bool cancelQuits = true);
	~VNodeSelectWindow() override;

	void MessageReceived(BMessage* message) override;
	void Show() override;

private:
	void SetupNodeList();
	void _BuildViews(BMenu* menu);

	std::vector<dormant_node_info> fDormantNodes;
	int32 fSelectedIndex;
	bool fCancelQuits;
};

#endif
