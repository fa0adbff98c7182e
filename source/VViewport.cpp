/*
 * Shows a movable part of one content view and keeps the scroll bars in step with it. New content,
 * a new size and a new scroll view all lead to _UpdateBars(), which sets the bars; the bars in
 * turn move the view through ScrollTo(), which records the place reached.
 */
#include "VViewport.h"

#include <algorithm>

#include <InterfaceDefs.h>
#include <ScrollBar.h>

namespace {

// An arrow moves about one control's height.
const float kSmallStep = 16;

}


VViewport::VViewport(BRect frame)
	: BView(frame, "viewport", B_FOLLOW_ALL, B_FRAME_EVENTS),
	  fContent(nullptr)
{
	SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
}


BView*
VViewport::SetContent(BView* content)
{
	BView* previous = fContent;
	if (previous != nullptr)
		RemoveChild(previous);
	fContent = content;
	if (content != nullptr) {
		content->SetResizingMode(B_FOLLOW_NONE);
		content->MoveTo(0, 0);
		AddChild(content);
	}
	_UpdateBars();
	return previous;
}


void
VViewport::ScrollTo(BPoint where)
{
	BView::ScrollTo(where);
	// Without content the bars' ranges shrink to 0 and scroll the view back; that must not
	// overwrite the place kept.
	if (fContent != nullptr)
		fPlace = Bounds().LeftTop();
}


void
VViewport::FrameResized(float width, float height)
{
	BView::FrameResized(width, height);
	_UpdateBars();
}


void
VViewport::TargetedByScrollView(BScrollView* scrollView)
{
	BView::TargetedByScrollView(scrollView);
	_UpdateBars();
}


void
VViewport::_UpdateBars()
{
	BRect shown = Bounds();
	BRect content = fContent != nullptr ? fContent->Frame() : BRect(0, 0, 0, 0);
	for (orientation direction : { B_HORIZONTAL, B_VERTICAL }) {
		BScrollBar* bar = ScrollBar(direction);
		if (bar == nullptr)
			continue;
		// A BRect's width is one less than its pixels. Content 300 pixels wide in a viewport of
		// 200 gives a range of 0 to 100, a proportion of 0.67 and a large step of 184.
		float visible = direction == B_HORIZONTAL ? shown.Width() + 1 : shown.Height() + 1;
		float whole = direction == B_HORIZONTAL ? content.right + 1 : content.bottom + 1;
		// The range's end is clamped first, which scrolls back what no
		// longer reaches.
		bar->SetRange(0, std::max(whole - visible, 0.0f));
		bar->SetProportion(whole > 0 ? std::min(visible / whole, 1.0f) : 1.0f);
		bar->SetSteps(kSmallStep, std::max(visible - kSmallStep, kSmallStep));
		if (fContent != nullptr)
			bar->SetValue(direction == B_HORIZONTAL ? fPlace.x : fPlace.y);
	}
}
