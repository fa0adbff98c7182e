/*
 * Wraps a target view in a frame with an optional border and scroll bars. The constructor sizes
 * the frame around the target, moves the target inside it, adds the target and the requested bars
 * as children and then notifies the target. _BorderWidth feeds the sizing and the layout, and Draw
 * has to stay within the width it gives.
 */
#include <ScrollView.h>

#include <InterfaceDefs.h>
#include <ScrollBar.h>

#include "ControlLook.h"

using namespace BPrivate;


BScrollView::BScrollView(const char* name, BView* target, uint32 resizingMode, uint32 flags,
	bool horizontal, bool vertical, border_style border)
	: BView(_FrameAround(target, horizontal, vertical, border), name, resizingMode,
		flags | B_WILL_DRAW | B_FRAME_EVENTS),
	  fTarget(target),
	  fHorizontalBar(nullptr),
	  fVerticalBar(nullptr),
	  fBorder(border)
{
	SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
	float inset = _BorderWidth(border);
	BRect bounds = Bounds().InsetByCopy(inset, inset);
	// This undoes _FrameAround. A target from 10 to 110 with a fancy border gets a frame from 8 to
	// 112, plus the bar, and content from 2 to 102, so its width stays 100.
	BRect content = bounds;
	if (vertical)
		content.right -= B_V_SCROLL_BAR_WIDTH + 1;
	if (horizontal)
		content.bottom -= B_H_SCROLL_BAR_HEIGHT + 1;
	if (target != nullptr) {
		target->MoveTo(content.LeftTop());
		AddChild(target);
	}
	if (vertical) {
		fVerticalBar
			= new BScrollBar(BRect(content.right + 1, bounds.top, bounds.right, content.bottom),
				"_VSB_", target, 0, 0, B_VERTICAL);
		AddChild(fVerticalBar);
	}
	if (horizontal) {
		fHorizontalBar
			= new BScrollBar(BRect(bounds.left, content.bottom + 1, content.right, bounds.bottom),
				"_HSB_", target, 0, 0, B_HORIZONTAL);
		AddChild(fHorizontalBar);
	}
	// Comes last, so that the hook finds the requested bars through ScrollBar.
	if (target != nullptr)
		target->TargetedByScrollView(this);
}


BScrollView::~BScrollView()
{
}


float
BScrollView::_BorderWidth(border_style border)
{
	switch (border) {
		case B_FANCY_BORDER:
			return 2;
		case B_PLAIN_BORDER:
			return 1;
		default:
			return 0;
	}
}


BRect
BScrollView::_FrameAround(BView* target, bool horizontal, bool vertical, border_style border)
{
	BRect frame = target != nullptr ? target->Frame() : BRect(0, 0, 0, 0);
	float inset = _BorderWidth(border);
	frame.InsetBy(-inset, -inset);
	if (vertical)
		frame.right += B_V_SCROLL_BAR_WIDTH + 1;
	if (horizontal)
		frame.bottom += B_H_SCROLL_BAR_HEIGHT + 1;
	return frame;
}


BScrollBar*
BScrollView::ScrollBar(orientation direction) const
{
	return direction == B_HORIZONTAL ? fHorizontalBar : fVerticalBar;
}


void
BScrollView::Draw(BRect)
{
	BRect bounds = Bounds();
	if (fBorder == B_FANCY_BORDER) {
		DrawBevel(this, bounds, true);
		SetHighColor(kControlDark);
		// One pixel in, on the second of the two pixels a fancy border reserves.
		StrokeRect(bounds.InsetByCopy(1, 1));
	} else if (fBorder == B_PLAIN_BORDER) {
		SetHighColor(kControlDark);
		StrokeRect(bounds);
	}
}
