#ifndef V_VIEWPORT_H
#define V_VIEWPORT_H

#include <View.h>

// The part of a larger content view that a window has room for: the
// content keeps its own size inside, and the scroll bars of the scroll
// view around the viewport move it. The bars' ranges and proportions
// follow the viewport's size and the content's.
class VViewport : public BView {
public:
	explicit VViewport(BRect frame);

	// Takes content, at the viewport's top-left corner and at its own size
	// whatever the viewport's (B_FOLLOW_NONE), in place of the
	// content before, which the caller gets back to delete; the scroll
	// position is kept as far as the new content reaches.
	BView* SetContent(BView* content);
	BView* Content() const { return fContent; }

	void ScrollTo(BPoint where) override;
	using BView::ScrollTo;
	void FrameResized(float width, float height) override;
	void TargetedByScrollView(BScrollView* scrollView) override;

private:
	void _UpdateBars();

	BView* fContent;
	// Where the content was scrolled to, kept while there is none.
	BPoint fPlace;
};

#endif
