/*
 * Joins a text label and a field-style BMenuBar into one control, with fDivider as the boundary
 * between them. The constructors pass through _Init(), which builds the bar, hangs the menu in it
 * and places it; later changes to the divider go through _LayoutBar() again. The field draws only
 * its label side and leaves the box to the bar, and it forwards presses on the label to the bar so
 * that both open the same menu.
 */
#include <MenuField.h>

#include <algorithm>
#include <cmath>

#include <Menu.h>
#include <MenuBar.h>
#include <MenuItem.h>
#include <Window.h>

#include "ControlLook.h"

using namespace BPrivate;

namespace {

const float kBarMargin = 1;
const float kLabelGap = 5;

}


BMenuField::BMenuField(BRect frame, const char* name, const char* label, BMenu* menu,
	uint32 resizingMode, uint32 flags)
	: BView(frame, name, resizingMode, flags),
	  fLabel(label != nullptr ? label : ""),
	  fMenu(nullptr),
	  fMenuBar(nullptr),
	  fDivider(0),
	  fFixedSize(false),
	  fEnabled(true)
{
	_Init(menu, false);
}


BMenuField::BMenuField(BRect frame, const char* name, const char* label, BMenu* menu,
	bool fixedSize, uint32 resizingMode, uint32 flags)
	: BView(frame, name, resizingMode, flags),
	  fLabel(label != nullptr ? label : ""),
	  fMenu(nullptr),
	  fMenuBar(nullptr),
	  fDivider(0),
	  fFixedSize(fixedSize),
	  fEnabled(true)
{
	_Init(menu, fixedSize);
}


void
BMenuField::_Init(BMenu* menu, bool)
{
	SetFont(be_plain_font);
	SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
	// A label 42.3 wide gives a divider of 43 + 5 = 48; without a label the bar starts at the left
	// margin.
	fDivider = fLabel.empty() ? 0 : ceilf(be_plain_font->StringWidth(fLabel.c_str())) + kLabelGap;
	fMenu = menu;
	fMenuBar = new BMenuBar(
		BRect(0, 0, 10, 10), "_mc_mb_", B_FOLLOW_LEFT | B_FOLLOW_TOP, B_ITEMS_IN_ROW, false);
	// Set before the bar is attached or measured, because both its AttachedToWindow() and its
	// GetPreferredSize() depend on the style.
	fMenuBar->fFieldStyle = true;
	if (fMenu != nullptr)
		fMenuBar->AddItem(fMenu);
	AddChild(fMenuBar);
	_LayoutBar();
}


BMenuField::~BMenuField()
{
	// The bar, a child view, goes with the view tree and the menu with it.
}


void
BMenuField::AttachedToWindow()
{
	if (Parent() != nullptr)
		SetViewColor(Parent()->ViewColor());
	SetLowColor(ViewColor());
}


void
BMenuField::_LayoutBar()
{
	float width;
	float height;
	fMenuBar->GetPreferredSize(&width, &height);
	// A fixed-size field fits the bar to its own width, but never below 10. At width 200 with the
	// divider at 48 the bar gets 200 - 1 - 49 = 150 and runs from 49 to 199.
	if (fFixedSize)
		width = std::max(Bounds().Width() - kBarMargin - (fDivider + kBarMargin), 10.0f);
	fMenuBar->MoveTo(fDivider + kBarMargin, kBarMargin);
	fMenuBar->ResizeTo(width, height);
}


void
BMenuField::GetPreferredSize(float* width, float* height)
{
	float barWidth;
	float barHeight;
	fMenuBar->GetPreferredSize(&barWidth, &barHeight);
	// Without a fixed size, a divider of 48 and a bar of 81 give 48 + 1 + 81 + 1 = 131.
	if (width != nullptr) {
		*width = fFixedSize ? Bounds().Width() : fDivider + kBarMargin + barWidth + kBarMargin;
	}
	if (height != nullptr)
		*height = barHeight + 2 * kBarMargin;
}


void
BMenuField::ResizeToPreferred()
{
	BView::ResizeToPreferred();
	// In a fixed-size field the bar's width follows from Bounds(), so it is worked out after the
	// resize.
	_LayoutBar();
}


void
BMenuField::Draw(BRect)
{
	BRect bounds = Bounds();
	SetHighColor(ViewColor());
	FillRect(BRect(bounds.left, bounds.top, fDivider, bounds.bottom));
	if (fLabel.empty())
		return;
	BFont font;
	GetFont(&font);
	// The label is centred on the bar's frame and not on the field's, so that it shares a baseline
	// with the text in the box.
	BRect bar = fMenuBar->Frame();
	float baseline = floorf(bar.top + (bar.Height() + 1 - LineHeight(font)) / 2) + Baseline(font);
	SetHighColor(IsEnabled() ? ui_color(B_PANEL_TEXT_COLOR) : kDisabledText);
	SetDrawingMode(B_OP_OVER);
	DrawString(fLabel.c_str(), BPoint(bounds.left, baseline));
	SetDrawingMode(B_OP_COPY);
}


// The point handed on does not matter, as a field-style bar takes its first item wherever it is
// pressed.
void
BMenuField::MouseDown(BPoint where)
{
	// The label opens the menu as the box does.
	if (where.x <= fDivider && IsEnabled())
		fMenuBar->MouseDown(BPoint(0, 0));
}


BMenu*
BMenuField::Menu() const
{
	return fMenu;
}


BMenuBar*
BMenuField::MenuBar() const
{
	return fMenuBar;
}


void
BMenuField::SetLabel(const char* label)
{
	// Only the text changes; the divider and the bar stay where they are until SetDivider() moves
	// them.
	fLabel = label != nullptr ? label : "";
	Invalidate();
}


const char*
BMenuField::Label() const
{
	return fLabel.c_str();
}


void
BMenuField::SetEnabled(bool enabled)
{
	if (enabled == fEnabled)
		return;
	fEnabled = enabled;
	// The bar gets presses on the box directly, so it must know the state itself to refuse them
	// and to draw its text greyed.
	fMenuBar->SetEnabled(enabled);
	Invalidate();
}


bool
BMenuField::IsEnabled() const
{
	return fEnabled;
}


void
BMenuField::SetDivider(float divider)
{
	// Rounds to a whole pixel: 47.5 becomes 48 and 47.4 becomes 47.
	fDivider = floorf(divider + 0.5f);
	_LayoutBar();
	Invalidate();
}


float
BMenuField::Divider() const
{
	return fDivider;
}
