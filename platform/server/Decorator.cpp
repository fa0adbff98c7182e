/*
 * Works out where a window's border, tab, boxes and title lie around its content, paints them and
 * tells which part a point hits. Each setter defined here finishes with _Layout, which recomputes
 * the tab, box and title frames; painting, regions and hit testing then only read them. The border
 * is derived from the content frame on demand. Rectangles have inclusive edges, so a pixel count
 * is Width() + 1.
 */
#include "Decorator.h"

#include <algorithm>
#include <math.h>

#include "Look.h"
#include "Painter.h"


namespace {

rgb_color
Mix(rgb_color a, rgb_color b, float amount)
{
	// An amount of 0 gives a and 1 gives b, with fractions cut off: 100 and 200 at 0.5 give 150.
	// Amounts outside that range could overflow a channel.
	return make_color((uint8)(a.red + (b.red - a.red) * amount),
		(uint8)(a.green + (b.green - a.green) * amount),
		(uint8)(a.blue + (b.blue - a.blue) * amount));
}

}


Decorator::Decorator()
	: fContentFrame(0, 0, -1, -1),
	  fStyle(B_DECORATOR_TITLED),
	  fClosable(true),
	  fZoomable(true),
	  fResizable(true),
	  fActive(false),
	  fTabOffset(0),
	  fFont(be_bold_font)
{
	// The content frame starts out invalid, so this leaves the part frames invalid until SetFrame.
	_Layout();
}


decorator_style
Decorator::StyleForLook(int32 look)
{
	switch (look) {
		case 1: // B_TITLED_WINDOW_LOOK
		case 11: // B_DOCUMENT_WINDOW_LOOK
			return B_DECORATOR_TITLED;
		case 7: // B_FLOATING_WINDOW_LOOK
			return B_DECORATOR_FLOATING;
		case 3: // B_MODAL_WINDOW_LOOK
		case 20: // B_BORDERED_WINDOW_LOOK
			return B_DECORATOR_BORDERED;
		case 19: // B_NO_BORDER_WINDOW_LOOK
			return B_DECORATOR_NO_BORDER;
		// Unlisted looks get the full titled frame.
		default:
			return B_DECORATOR_TITLED;
	}
}


void
Decorator::SetFrame(BRect contentFrame)
{
	// Decorations are laid out on whole pixels.
	clipping_rect pixels = BRegion::ToClippingRect(contentFrame);
	fContentFrame = BRect(pixels.left, pixels.top, pixels.right, pixels.bottom);
	_Layout();
}


void
Decorator::SetTitle(const char* title)
{
	fTitle = title != nullptr ? title : "";
	_Layout();
}


void
Decorator::SetStyle(decorator_style style)
{
	fStyle = style;
	// The font has to be in place before _Layout, which measures the title with it.
	fFont = style == B_DECORATOR_FLOATING ? *be_plain_font : *be_bold_font;
	if (style == B_DECORATOR_FLOATING)
		fFont.SetSize(10);
	_Layout();
}


void
Decorator::SetFlags(bool closable, bool zoomable, bool resizable)
{
	fClosable = closable;
	fZoomable = zoomable;
	fResizable = resizable;
	_Layout();
}


void
Decorator::SetTabOffset(float offset)
{
	// NaN and negative offsets become 0. The upper limit is applied in _Layout to a local copy, so
	// a tab pushed left by a narrow window returns to its offset when the window widens.
	fTabOffset = std::max(0.0f, isnan(offset) ? 0.0f : floorf(offset));
	_Layout();
}


int32
Decorator::_TabHeight() const
{
	switch (fStyle) {
		case B_DECORATOR_TITLED:
			return kTabHeight;
		case B_DECORATOR_FLOATING:
			return kFloatingTabHeight;
		default:
			// Zero tells _Layout that the style has no tab.
			return 0;
	}
}


int32
Decorator::_BoxSize() const
{
	return fStyle == B_DECORATOR_FLOATING ? kFloatingTabBoxSize : kTabBoxSize;
}


BRect
Decorator::BorderFrame() const
{
	if (fStyle == B_DECORATOR_NO_BORDER)
		return fContentFrame;
	// A negative inset grows the frame on all four sides. The tab is not included.
	return fContentFrame.InsetByCopy(-kBorderWidth, -kBorderWidth);
}


void
Decorator::_Layout()
{
	// A default BRect is invalid, which is how the other methods recognize a missing part.
	// Resetting first keeps an early return from leaving old frames behind.
	fTabFrame = BRect();
	fCloseFrame = BRect();
	fZoomFrame = BRect();
	fTitleFrame = BRect();
	int32 tabHeight = _TabHeight();
	if (tabHeight == 0 || !fContentFrame.IsValid())
		return;

	BRect border = BorderFrame();
	int32 box = _BoxSize();
	// Rounded up so that the tab ends on a whole pixel and the title's last fraction is not cut
	// off.
	float titleWidth = ceilf(fFont.StringWidth(fTitle.c_str()));
	float width = kTabPadding * 2 + titleWidth;
	if (fClosable)
		width += box + kTabBoxGap;
	if (fZoomable)
		width += box + kTabBoxGap;
	float widest = border.Width() + 1;
	width = std::min(width, widest);
	// Keeps the whole tab above the border: with 100 pixels of border and a tab of 60, an offset
	// of 70 becomes 40.
	float offset = std::min(fTabOffset, widest - width);

	fTabFrame.left = border.left + offset;
	fTabFrame.right = fTabFrame.left + width - 1;
	// The tab sits directly on the border without overlapping it: for a border top at 50 and a tab
	// height of 20, it covers rows 30 to 49.
	fTabFrame.bottom = border.top - 1;
	fTabFrame.top = fTabFrame.bottom - tabHeight + 1;

	// Centers the boxes vertically; an odd remainder leaves the extra pixel below.
	float boxTop = fTabFrame.top + floorf((tabHeight - box) / 2.0f);
	// left and right close in as each box takes its place, and the title gets what remains. In a
	// narrow window that may be an invalid rectangle, for which _DrawTab skips the title.
	float left = fTabFrame.left + kTabPadding;
	float right = fTabFrame.right - kTabPadding;
	if (fClosable) {
		fCloseFrame = BRect(left, boxTop, left + box - 1, boxTop + box - 1);
		left += box + kTabBoxGap;
	}
	if (fZoomable) {
		fZoomFrame = BRect(right - box + 1, boxTop, right, boxTop + box - 1);
		right -= box + kTabBoxGap;
	}
	fTitleFrame = BRect(left, fTabFrame.top, right, fTabFrame.bottom);
}


BRegion
Decorator::DecorationRegion() const
{
	BRegion region;
	if (fStyle == B_DECORATOR_NO_BORDER || !fContentFrame.IsValid())
		return region;
	region.Set(BorderFrame());
	// Taking the content out is what keeps Draw off the window's own pixels.
	region.Exclude(fContentFrame);
	if (fTabFrame.IsValid())
		region.Include(fTabFrame);
	return region;
}


BRegion
Decorator::WindowRegion() const
{
	BRegion region = DecorationRegion();
	if (fContentFrame.IsValid())
		region.Include(fContentFrame);
	return region;
}


decorator_part
Decorator::HitTest(BPoint where) const
{
	// Frames name whole pixels, so a point at 20.7 belongs to pixel 20; unrounded, it would miss a
	// frame whose last row is 20.
	BPoint pixel(floorf(where.x), floorf(where.y));
	// The boxes lie on the tab, so they are tested before it.
	if (fCloseFrame.IsValid() && fCloseFrame.Contains(pixel))
		return B_DECORATOR_CLOSE;
	if (fZoomFrame.IsValid() && fZoomFrame.Contains(pixel))
		return B_DECORATOR_ZOOM;
	if (fTabFrame.IsValid() && fTabFrame.Contains(pixel))
		return B_DECORATOR_TAB;
	if (fStyle == B_DECORATOR_NO_BORDER || fContentFrame.Contains(pixel)
		|| !BorderFrame().Contains(pixel)) {
		return B_DECORATOR_NONE;
	}
	// The point is now known to lie on the border proper. The resize corner is a square at the
	// bottom right, of which only the border's share can hit, since the content was ruled out
	// above.
	BRect border = BorderFrame();
	if (fResizable && pixel.x > border.right - kResizeCornerSize
		&& pixel.y > border.bottom - kResizeCornerSize) {
		return B_DECORATOR_RESIZE;
	}
	return B_DECORATOR_BORDER;
}


BRect
Decorator::ContentForOuterFrame(BRect frame, decorator_style style)
{
	if (style == B_DECORATOR_NO_BORDER)
		return frame;
	// Only the top edge gives way to the tab; the other sides lose just the border width.
	int32 tab = style == B_DECORATOR_TITLED ? kTabHeight
		: style == B_DECORATOR_FLOATING     ? kFloatingTabHeight
											: 0;
	return BRect(frame.left + kBorderWidth, frame.top + tab + kBorderWidth,
		frame.right - kBorderWidth, frame.bottom - kBorderWidth);
}


void
Decorator::Draw(Painter& painter, const BRegion& clip) const
{
	if (fStyle == B_DECORATOR_NO_BORDER || !fContentFrame.IsValid())
		return;
	BRegion region = DecorationRegion();
	region.IntersectWith(&clip);
	if (region.CountRects() == 0)
		return;
	// The painter's own clipping still applies: drawing is limited to where it meets the
	// decoration and clip, and is put back at the end.
	BRegion saved = painter.Clipping();
	BRegion drawing(region);
	drawing.IntersectWith(&saved);
	painter.SetClipping(drawing);
	_DrawBorder(painter);
	if (fTabFrame.IsValid())
		_DrawTab(painter);
	painter.SetClipping(saved);
}


void
Decorator::_DrawBorder(Painter& painter) const
{
	BRect frame = BorderFrame();
	// Fills the full rectangle, content included; it relies on the clipping Draw has set to leave
	// the content untouched.
	painter.FillRect(frame, kBorderColor);
	// Outer edge dark, then light on the top and left and shadow on the
	// bottom and right, and a dark line around the content.
	painter.StrokeRect(frame, kBorderDarkColor);
	BRect inner = frame.InsetByCopy(1, 1);
	painter.StrokeLine(inner.LeftTop(), inner.RightTop(), kBorderLightColor);
	painter.StrokeLine(inner.LeftTop(), inner.LeftBottom(), kBorderLightColor);
	painter.StrokeLine(inner.LeftBottom(), inner.RightBottom(), kBorderShadowColor);
	painter.StrokeLine(inner.RightTop(), inner.RightBottom(), kBorderShadowColor);
	painter.StrokeRect(fContentFrame.InsetByCopy(-1, -1), kBorderShadowColor);

	if (fResizable) {
		// Grooves in the resize corner.
		for (int32 i = 0; i < 3; i++) {
			// Offsets 4, 8 and 12 give three parallel diagonals, each longer than the one before.
			float offset = 4 + i * 4;
			painter.StrokeLine(BPoint(frame.right - offset, frame.bottom - 1),
				BPoint(frame.right - 1, frame.bottom - offset), kBorderShadowColor);
		}
	}
}


void
Decorator::_DrawTab(Painter& painter) const
{
	rgb_color face = fActive ? kActiveTabColor : kInactiveTabColor;
	rgb_color light = fActive ? kActiveTabLightColor : kInactiveTabLightColor;
	rgb_color shadow = fActive ? kActiveTabShadowColor : kInactiveTabShadowColor;

	BRect tab = fTabFrame;
	painter.FillRect(tab, face);
	painter.StrokeLine(tab.LeftTop(), tab.RightTop(), kTabFrameColor);
	painter.StrokeLine(tab.LeftTop(), tab.LeftBottom(), kTabFrameColor);
	painter.StrokeLine(tab.RightTop(), tab.RightBottom(), kTabFrameColor);
	// Reaches down to the tab's last row, and no line is drawn along the bottom, so the tab runs
	// into the border.
	BRect inner(tab.left + 1, tab.top + 1, tab.right - 1, tab.bottom);
	painter.StrokeLine(inner.LeftTop(), inner.RightTop(), light);
	painter.StrokeLine(inner.LeftTop(), inner.LeftBottom(), light);
	painter.StrokeLine(inner.RightTop(), inner.RightBottom(), shadow);

	if (fCloseFrame.IsValid())
		_DrawBox(painter, fCloseFrame, false);
	if (fZoomFrame.IsValid())
		_DrawBox(painter, fZoomFrame, true);

	if (!fTitle.empty() && fTitleFrame.IsValid()) {
		font_height height;
		fFont.GetHeight(&height);
		// Centers ascent plus descent in the tab: with 20 rows, ascent 10 and descent 2, the
		// baseline is 14 below the top, leaving 4 above and 4 below the text.
		float baseline = floorf(tab.top + (tab.Height() + 1 + height.ascent - height.descent) / 2);
		BRegion saved = painter.Clipping();
		BRegion titleClip(saved);
		// A title too long for its space is cut off here instead of running over the zoom box.
		titleClip.IntersectWith(fTitleFrame);
		painter.SetClipping(titleClip);
		painter.SetHighColor(kTextColor);
		painter.DrawString(fTitle.c_str(), BPoint(fTitleFrame.left, baseline), fFont);
		painter.SetClipping(saved);
	}
}


void
Decorator::_DrawBox(Painter& painter, BRect frame, bool zoom) const
{
	rgb_color face = fActive ? kActiveTabColor : kInactiveTabColor;
	rgb_color light = fActive ? kActiveTabLightColor : kInactiveTabLightColor;
	rgb_color shadow = fActive ? kActiveTabShadowColor : kInactiveTabShadowColor;
	rgb_color dark = Mix(shadow, kTabFrameColor, 0.5f);

	auto bevelled = [&](BRect box) {
		painter.FillRect(box, Mix(face, light, 0.6f));
		painter.StrokeRect(box, dark);
		BRect inner = box.InsetByCopy(1, 1);
		// A very small box has no room for the inner bevel.
		if (inner.IsValid()) {
			painter.StrokeLine(inner.LeftTop(), inner.RightTop(), light);
			painter.StrokeLine(inner.LeftTop(), inner.LeftBottom(), light);
			painter.StrokeLine(inner.LeftBottom(), inner.RightBottom(), shadow);
			painter.StrokeLine(inner.RightTop(), inner.RightBottom(), shadow);
		}
	};

	if (!zoom) {
		bevelled(frame);
		return;
	}
	// The zoom box: a small square over the top-left of a larger one.
	float small = floorf((frame.Width() + 1) * 0.6f);
	// The larger square is painted first so that the small one covers its corner. In a frame 14
	// pixels wide, the large one takes columns 3 to 13 and the small one, 14 * 0.6 cut to 8,
	// columns 0 to 7.
	bevelled(BRect(frame.left + 3, frame.top + 3, frame.right, frame.bottom));
	bevelled(BRect(frame.left, frame.top, frame.left + small - 1, frame.top + small - 1));
}
