/*
 * Lays out, hit-tests and paints the Deskbar from plain stored state. Frame() works out the
 * panel's rectangle from the placement, the screen size and the number of rows; EntryAt() and
 * Draw() both start from it and use the same row heights, so a click finds the row that was
 * painted. The setters only store values, and nothing shows until the owner calls Draw().
 */
#include "DeskbarPanel.h"

#include <algorithm>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <Font.h>
#include <GraphicsDefs.h>

#include "Look.h"
#include "Painter.h"


DeskbarPanel::DeskbarPanel()
	: fPlacement(B_DESKBAR_TOP_RIGHT),
	  fScreenWidth(1024),
	  fScreenHeight(768)
{
}


bool
DeskbarPanel::UpdateEntries(const char* application, const std::string& clock)
{
	// The Tracker is row 0 and the application row 1, an order _DrawEntryIcon()'s caller relies
	// on. The name becomes a std::string, so it must not be null.
	SetEntries({ "Tracker", application });
	fApplication = application;
	if (clock == fClock)
		return false;
	SetClock(clock.c_str());
	return true;
}


void
DeskbarPanel::SetApplicationIcon(const uint8* pixels, size_t size)
{
	// _DrawEntryIcon() reads a full square of pixels without checking, so data of another size is
	// dropped here and the icon left empty.
	if (pixels != nullptr && size == kDeskbarIconSize * kDeskbarIconSize)
		fApplicationIcon.assign(pixels, pixels + size);
	else
		fApplicationIcon.clear();
}


deskbar_placement
DeskbarPanel::PlacementFromSetting(const char* setting, bool* valid)
{
	if (valid != nullptr)
		*valid = true;
	if (setting == nullptr || setting[0] == '\0' || strcmp(setting, "top-right") == 0)
		return B_DESKBAR_TOP_RIGHT;
	if (strcmp(setting, "top-left") == 0)
		return B_DESKBAR_TOP_LEFT;
	if (valid != nullptr)
		*valid = false;
	return B_DESKBAR_TOP_RIGHT;
}


void
DeskbarPanel::SetScreenSize(int32 width, int32 height)
{
	// At least one pixel each way, because Frame() caps the panel at the screen size and would
	// otherwise give an inverted rectangle.
	fScreenWidth = std::max(width, 1);
	fScreenHeight = std::max(height, 1);
}


int32
DeskbarPanel::_EntryRows() const
{
	// The expanded Deskbar keeps room for a few entries even when fewer
	// applications run, so that its frame stays put.
	int32 rows = (int32)fEntries.size();
	if (fPlacement == B_DESKBAR_TOP_LEFT)
		rows = std::max(rows, kDeskbarMinimumEntries);
	return rows;
}


BRect
DeskbarPanel::Frame() const
{
	int32 width = fPlacement == B_DESKBAR_TOP_LEFT ? kDeskbarExpandedWidth : kDeskbarWidth;
	width = std::min(width, fScreenWidth);
	int32 height = kDeskbarLeafHeight + _EntryRows() * kDeskbarEntryHeight + kDeskbarTrayHeight;
	height = std::min(height, fScreenHeight);
	if (fPlacement == B_DESKBAR_TOP_LEFT)
		return BRect(0, 0, width - 1, height - 1);
	// BRect edges are inclusive, hence the - 1: a panel 100 pixels wide on a 1024 pixel screen
	// runs from 924 to 1023.
	return BRect(fScreenWidth - width, 0, fScreenWidth - 1, height - 1);
}


int32
DeskbarPanel::EntryAt(BPoint where) const
{
	BRect frame = Frame();
	if (!frame.Contains(where))
		return -1;
	float y = where.y - frame.top;
	if (y < kDeskbarLeafHeight)
		return kMenuButton;
	// Rows that _EntryRows() adds as padding have no entry behind them, so a point there gives -1,
	// as does one in the tray.
	int32 row = (int32)((y - kDeskbarLeafHeight) / kDeskbarEntryHeight);
	if (row < (int32)fEntries.size() && y < kDeskbarLeafHeight + _EntryRows() * kDeskbarEntryHeight)
		return row;
	return -1;
}


void
DeskbarPanel::Draw(Painter& painter, const BRegion& clip) const
{
	BRect frame = Frame();
	BRegion drawing(frame);
	drawing.IntersectWith(&clip);
	// The painter's own clipping still applies, narrowed to the panel and clip. It is put back at
	// the end; the early return comes before anything is changed.
	BRegion saved = painter.Clipping();
	drawing.IntersectWith(&saved);
	if (drawing.CountRects() == 0)
		return;
	painter.SetClipping(drawing);

	// Light at the top and left, shadow at the bottom and right, makes the face look raised. The
	// shadow lines come last and so own the two corners they share with the light ones.
	auto bevel = [&painter](BRect rect, rgb_color face) {
		painter.FillRect(rect, face);
		painter.StrokeLine(rect.LeftTop(), rect.RightTop(), kDeskbarLightColor);
		painter.StrokeLine(rect.LeftTop(), rect.LeftBottom(), kDeskbarLightColor);
		painter.StrokeLine(rect.LeftBottom(), rect.RightBottom(), kDeskbarShadowColor);
		painter.StrokeLine(rect.RightTop(), rect.RightBottom(), kDeskbarShadowColor);
	};

	painter.FillRect(frame, kDeskbarColor);

	// The menu button with its emblem: three coloured tiles and a name.
	BRect leaf(frame.left, frame.top, frame.right, frame.top + kDeskbarLeafHeight - 1);
	bevel(leaf, kDeskbarColor);
	static const rgb_color kTiles[3]
		= { { 224, 40, 40, 255 }, { 40, 168, 64, 255 }, { 40, 80, 208, 255 } };
	for (int32 i = 0; i < 3; i++) {
		// Tiles are 6 pixels wide and start 7 apart, at 8, 15 and 22; i % 2 sets the middle one 5
		// pixels lower.
		BRect tile(leaf.left + 8 + i * 7, leaf.top + 8 + (i % 2) * 5, leaf.left + 13 + i * 7,
			leaf.top + 13 + (i % 2) * 5);
		painter.FillRect(tile, kTiles[i]);
		painter.StrokeRect(tile, kDeskbarDarkColor);
	}
	font_height height;
	be_bold_font->GetHeight(&height);
	painter.SetHighColor(kTextColor);
	painter.DrawString("Deskbar", BPoint(leaf.left + 36, leaf.top + 19), *be_bold_font);

	// One row per application.
	be_plain_font->GetHeight(&height);
	for (int32 i = 0; i < _EntryRows(); i++) {
		BRect row(frame.left, leaf.bottom + 1 + i * kDeskbarEntryHeight, frame.right,
			leaf.bottom + (i + 1) * kDeskbarEntryHeight);
		bevel(row, kDeskbarColor);
		if (i >= (int32)fEntries.size())
			continue;
		// The i > 0 test keeps the generic tile on the Tracker's row even if the application has
		// the same name.
		_DrawEntryIcon(painter, BRect(row.left + 4, row.top + 2, row.left + 19, row.top + 17),
			i > 0 && fEntries[i] == fApplication);
		// A long name is cut off inside the row's bevel. Starting from drawing keeps it within the
		// caller's clip as well.
		BRegion rowClip(drawing);
		rowClip.IntersectWith(row.InsetByCopy(2, 1));
		painter.SetClipping(rowClip);
		painter.SetHighColor(kTextColor);
		painter.DrawString(
			fEntries[i].c_str(), BPoint(row.left + 24, row.top + 14), *be_plain_font);
		painter.SetClipping(drawing);
	}

	// The tray, sunken, with the clock at its right.
	BRect tray(
		frame.left + 2, frame.bottom - kDeskbarTrayHeight + 3, frame.right - 2, frame.bottom - 2);
	// The tray hangs from the frame's bottom edge, and the bevel's colours are swapped to make it
	// look sunken.
	painter.FillRect(tray, kDeskbarColor);
	painter.StrokeLine(tray.LeftTop(), tray.RightTop(), kDeskbarShadowColor);
	painter.StrokeLine(tray.LeftTop(), tray.LeftBottom(), kDeskbarShadowColor);
	painter.StrokeLine(tray.LeftBottom(), tray.RightBottom(), kDeskbarLightColor);
	painter.StrokeLine(tray.RightTop(), tray.RightBottom(), kDeskbarLightColor);
	if (!fClock.empty()) {
		float width = be_plain_font->StringWidth(fClock.c_str());
		painter.SetHighColor(kTextColor);
		// Right-aligned 6 pixels from the tray's edge, on a whole pixel: with the edge at 1000 and
		// a width of 27.5 the text starts at 966.
		painter.DrawString(
			fClock.c_str(), BPoint(floorf(tray.right - 6 - width), tray.top + 13), *be_plain_font);
	}
	// The outline comes last because the bevels reach the frame's edges and would paint over it.
	painter.StrokeRect(frame, kDeskbarDarkColor);
	painter.SetClipping(saved);
}


// A program's own icon where it has one, otherwise a yellow tile; the
// frame is the icon's 16 by 16 pixels.
void
DeskbarPanel::_DrawEntryIcon(Painter& painter, BRect frame, bool isApplication) const
{
	if (!isApplication || fApplicationIcon.empty()) {
		BRect tile = frame.InsetByCopy(2, 2);
		painter.FillRect(tile, make_color(255, 203, 0));
		painter.StrokeRect(tile, kDeskbarDarkColor);
		return;
	}
	const color_map* palette = system_colors();
	for (int32 y = 0; y < kDeskbarIconSize; y++) {
		const uint8* row = &fApplicationIcon[y * kDeskbarIconSize];
		// Runs of one colour are filled at once.
		for (int32 x = 0; x < kDeskbarIconSize;) {
			// end is one past the run: for colours 5 5 5 7 the first run has x = 0 and end = 3,
			// and fills columns 0 to 2.
			int32 end = x + 1;
			while (end < kDeskbarIconSize && row[end] == row[x])
				end++;
			// Transparent pixels are skipped, so the row's face painted earlier shows through.
			if (row[x] != B_TRANSPARENT_MAGIC_CMAP8) {
				painter.FillRect(
					BRect(frame.left + x, frame.top + y, frame.left + end - 1, frame.top + y),
					palette->color_list[row[x]]);
			}
			x = end;
		}
	}
}
