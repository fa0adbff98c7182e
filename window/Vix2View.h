#ifndef VIX2_VIEW_H
#define VIX2_VIEW_H

#include <View.h>

class BPopUpMenu;

// The video window's one view, covering its content. It draws nothing (the
// producer paints the picture): it carries the context menu with every
// command of the program (saving the picture and recording it among them,
// in a group of their own after the video controls), hides the cursor over
// a resting full-screen picture, and answers scripting with a suite of its
// own.
class Vix2View : public BView {
public:
	Vix2View(BRect frame, const char* name, uint32 resizingMode, uint32 flags);
	~Vix2View() override;

	void MessageReceived(BMessage* message) override;
	BHandler* ResolveSpecifier(BMessage* message, int32 index, BMessage* specifier, int32 what,
		const char* property) override;
	status_t GetSupportedSuites(BMessage* data) override;
	void AttachedToWindow() override;
	void MouseDown(BPoint where) override;
	void KeyDown(const char* bytes, int32 numBytes) override;
	void Pulse() override;

private:
	void _UpdateItems(bool fullScreen, bool alwaysOnTop, bool allWorkspaces);
	// Saving and recording are offered while a source is shown.
	void _UpdateKeepingItems(bool hasSource, bool recording);

	BPopUpMenu* fPopUpMenu;
};

#endif
