/*
 * Wraps the text of an alert and draws it, next to an icon on a stripe unless the alert is of the
 * empty type. WrapText needs no view, so the window can count the lines before it settles its own
 * size. The lines then come back through SetLines with their origin, and Draw steps down them by
 * LineHeight, the same measure the window used for its height. Both have to keep using it, or the
 * text would run into the buttons.
 */
#include "AlertView.h"

#include <cmath>

#include <Font.h>

#include "ControlLook.h"


namespace BPrivate {

namespace {

// Bytes of the UTF-8 character that starts at text.
int32
CharacterLength(const char* text)
{
	// Counts the first byte unseen, so the result is at least 1 and callers always advance. Bytes
	// of the form 10xxxxxx continue a character: E2 82 AC gives 3. The text must not be empty,
	// because the byte after the first is read.
	int32 length = 1;
	while (text[length] != '\0' && (uint8(text[length]) & 0xc0) == 0x80)
		length++;
	return length;
}


// Moves into lines what of word fits width at a time; leaves the rest.
void
BreakWord(const BFont& font, std::string& word, float width, std::vector<std::string>& lines)
{
	// Each pass cuts off the longest start that fits. If four characters fit, a word of ten
	// equally wide ones adds two lines of four and leaves two in word for the caller to go on
	// with.
	while (!word.empty() && font.StringWidth(word.c_str()) > width) {
		size_t fits = 0;
		while (fits < word.size()) {
			size_t next = fits + CharacterLength(word.c_str() + fits);
			if (font.StringWidth(word.c_str(), (int32)next) > width)
				break;
			fits = next;
		}
		// Not even one character fits, but one is taken anyway, or the loop would never end.
		if (fits == 0)
			fits = CharacterLength(word.c_str());
		lines.push_back(word.substr(0, fits));
		word.erase(0, fits);
	}
}

}


AlertView::AlertView(BRect frame, alert_type type)
	: BView(frame, "TopView", B_FOLLOW_ALL, B_WILL_DRAW),
	  fType(type)
{
	SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
	SetFont(be_plain_font);
}


std::vector<std::string>
AlertView::WrapText(const BFont& font, const char* text, float width)
{
	// A null text gives no lines, while an empty one gives a single empty line.
	std::vector<std::string> lines;
	if (text == nullptr)
		return lines;
	std::string paragraph;
	const char* cursor = text;
	while (true) {
		const char* end = cursor;
		while (*end != '\0' && *end != '\n')
			end++;
		paragraph.assign(cursor, end);

		std::string line;
		size_t position = 0;
		while (position < paragraph.size()) {
			size_t wordStart = paragraph.find_first_not_of(' ', position);
			// Spaces are kept apart from the word after them, so that indentation and runs of
			// spaces survive within a line but can be dropped where it breaks.
			std::string spaces = paragraph.substr(position,
				(wordStart == std::string::npos ? paragraph.size() : wordStart) - position);
			// Trailing spaces are added without measuring, so they never cause a break.
			if (wordStart == std::string::npos) {
				line += spaces;
				break;
			}
			size_t wordEnd = paragraph.find(' ', wordStart);
			if (wordEnd == std::string::npos)
				wordEnd = paragraph.size();
			std::string word = paragraph.substr(wordStart, wordEnd - wordStart);
			position = wordEnd;
			std::string candidate = line + spaces + word;
			if (font.StringWidth(candidate.c_str()) <= width) {
				line = candidate;
				continue;
			}
			// The line goes out without the spaces that led to the next word. It is empty when the
			// first word of a paragraph is already too wide, and then no blank line must appear.
			if (!line.empty())
				lines.push_back(line);
			BreakWord(font, word, width, lines);
			// What BreakWord left over starts the next line, and later words may still join it.
			line = word;
		}
		// Pushed even when empty, which keeps blank lines: "a\n\nb" gives three lines.
		lines.push_back(line);
		if (*end == '\0')
			break;
		cursor = end + 1;
	}
	return lines;
}


void
AlertView::SetLines(std::vector<std::string> lines, BPoint textOrigin)
{
	fLines = std::move(lines);
	fTextOrigin = textOrigin;
	Invalidate();
}


void
AlertView::Draw(BRect)
{
	BRect bounds = Bounds();
	SetHighColor(ViewColor());
	FillRect(bounds);
	if (fType != B_EMPTY_ALERT) {
		SetHighColor(tint_color(ViewColor(), B_DARKEN_1_TINT));
		// Both edges of a BRect are included, hence the - 1: a stripe of 30 covers 0 to 29. The
		// icon covers 18 to 49 and so straddles its edge.
		FillRect(BRect(bounds.left, bounds.top, bounds.left + kStripeWidth - 1, bounds.bottom));
		_DrawIcon(BPoint(kIconLeft, kIconTop));
	}
	BFont font;
	GetFont(&font);
	float lineHeight = LineHeight(font);
	// DrawString places text by its baseline, whereas fTextOrigin is the top of the first line.
	float baseline = fTextOrigin.y + Baseline(font);
	SetHighColor(ui_color(B_PANEL_TEXT_COLOR));
	SetLowColor(ViewColor());
	// Draws only the glyphs' own pixels; the mode is put back below for later drawing.
	SetDrawingMode(B_OP_OVER);
	for (const std::string& line : fLines) {
		DrawString(line.c_str(), BPoint(fTextOrigin.x, baseline));
		baseline += lineHeight;
	}
	SetDrawingMode(B_OP_COPY);
}


void
AlertView::_DrawIcon(BPoint where)
{
	BRect box(where.x, where.y, where.x + kIconSize - 1, where.y + kIconSize - 1);
	const rgb_color outline = { 0, 0, 0, 255 };
	const rgb_color white = { 255, 255, 255, 255 };
	// Floored to a whole pixel: for a box from 18 to 49 the middle is 33, and the shapes built
	// around it stay sharp.
	float middle = floorf((box.left + box.right) / 2);
	switch (fType) {
		case B_INFO_ALERT: {
			// A blue disc with a white "i".
			SetHighColor(rgb_color { 40, 90, 200, 255 });
			FillEllipse(box);
			SetHighColor(outline);
			StrokeEllipse(box);
			SetHighColor(white);
			FillEllipse(BRect(middle - 2, box.top + 6, middle + 2, box.top + 10));
			// The stem, followed by the serif to its left and the foot.
			FillRect(BRect(middle - 2, box.top + 13, middle + 2, box.bottom - 6));
			FillRect(BRect(middle - 5, box.top + 13, middle + 2, box.top + 14));
			FillRect(BRect(middle - 5, box.bottom - 7, middle + 5, box.bottom - 6));
			break;
		}
		case B_IDEA_ALERT: {
			// A lit bulb on its socket.
			BRect bulb(box.left + 5, box.top, box.right - 5, box.bottom - 9);
			SetHighColor(rgb_color { 255, 230, 60, 255 });
			FillEllipse(bulb);
			SetHighColor(outline);
			StrokeEllipse(bulb);
			SetHighColor(rgb_color { 150, 150, 150, 255 });
			FillRect(BRect(middle - 5, box.bottom - 9, middle + 5, box.bottom - 1));
			SetHighColor(outline);
			StrokeRect(BRect(middle - 5, box.bottom - 9, middle + 5, box.bottom - 1));
			StrokeLine(BPoint(middle - 5, box.bottom - 5), BPoint(middle + 5, box.bottom - 5));
			break;
		}
		case B_WARNING_ALERT: {
			// A yellow triangle with a black "!".
			BPoint top(middle, box.top + 1);
			BPoint left(box.left, box.bottom - 1);
			BPoint right(box.right, box.bottom - 1);
			SetHighColor(rgb_color { 255, 203, 0, 255 });
			FillTriangle(top, left, right);
			SetHighColor(outline);
			StrokeTriangle(top, left, right);
			// The bar and the dot are filled in the outline colour that is still set.
			FillRect(BRect(middle - 1, box.top + 10, middle + 1, box.bottom - 10));
			FillRect(BRect(middle - 1, box.bottom - 7, middle + 1, box.bottom - 5));
			break;
		}
		case B_STOP_ALERT: {
			// A red disc with a white bar.
			SetHighColor(rgb_color { 210, 30, 30, 255 });
			FillEllipse(box);
			SetHighColor(outline);
			StrokeEllipse(box);
			SetHighColor(white);
			FillRect(BRect(box.left + 6, box.top + 13, box.right - 6, box.bottom - 13));
			break;
		}
		// An unknown type keeps the stripe that Draw has painted, but gets no icon.
		default:
			break;
	}
}

}
