/*
 * Shows one line of text, aligned left, centred or right and centred vertically, on a background
 * taken from its parent. Changes to text or alignment only invalidate the view; the position is
 * worked out afresh on each Draw.
 */
#include <StringView.h>

#include <cmath>

#include "ControlLook.h"

using namespace BPrivate;


BStringView::BStringView(
	BRect frame, const char* name, const char* text, uint32 resizingMode, uint32 flags)
	: BView(frame, name, resizingMode, flags),
	  fText(text != nullptr ? text : ""),
	  fAlignment(B_ALIGN_LEFT)
{
	SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
	SetFont(be_plain_font);
}


BStringView::~BStringView()
{
}


void
BStringView::AttachedToWindow()
{
	// Replaces the panel colour from the constructor with the parent's. A view placed directly in
	// the window gets no Parent() and keeps its own.
	if (Parent() != nullptr)
		SetViewColor(Parent()->ViewColor());
	SetLowColor(ViewColor());
}


void
BStringView::GetPreferredSize(float* width, float* height)
{
	BFont font;
	GetFont(&font);
	if (width != nullptr)
		*width = ceilf(font.StringWidth(fText.c_str()));
	if (height != nullptr)
		*height = LineHeight(font);
}


void
BStringView::Draw(BRect)
{
	BRect bounds = Bounds();
	SetHighColor(ViewColor());
	FillRect(bounds);
	BFont font;
	GetFont(&font);
	float width = font.StringWidth(fText.c_str());
	float x = bounds.left;
	if (fAlignment == B_ALIGN_RIGHT)
		x = bounds.right - width;
	else if (fAlignment == B_ALIGN_CENTER)
		x = floorf(bounds.left + (bounds.Width() - width) / 2);
	float y = floorf(bounds.top + (bounds.Height() + 1 - LineHeight(font)) / 2) + Baseline(font);
	SetHighColor(ui_color(B_PANEL_TEXT_COLOR));
	SetDrawingMode(B_OP_OVER);
	DrawString(fText.c_str(), BPoint(x, y));
	SetDrawingMode(B_OP_COPY);
}


void
BStringView::SetText(const char* text)
{
	std::string value = text != nullptr ? text : "";
	// Setting the same text again causes no redraw.
	if (value == fText)
		return;
	fText = value;
	Invalidate();
}


const char*
BStringView::Text() const
{
	return fText.c_str();
}


void
BStringView::SetAlignment(alignment flag)
{
	fAlignment = flag;
	Invalidate();
}


alignment
BStringView::Alignment() const
{
	return fAlignment;
}
