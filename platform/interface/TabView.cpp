/*
 * Shows one of several pages at a time, chosen by a row of tabs along the top. Each BTab pairs a
 * label with a page view; BTabView keeps the tabs in order and puts all pages into one container
 * view, where every page but the selected one stays hidden. fSelection is -1 while there are no
 * tabs and a valid index otherwise, which AddTab, RemoveTab and Select maintain together. TabFrame
 * gives the place of a tab to drawing, hit testing and size calculation alike.
 */
#include <TabView.h>

#include <algorithm>
#include <cmath>

#include "ControlLook.h"

using namespace BPrivate;

namespace {

const float kTabInset = 6;
const float kContainerInset = 3;

}


BTab::BTab(BView* contents)
	: fLabel(contents != nullptr && contents->Name() != nullptr ? contents->Name() : ""),
	  fView(contents),
	  fTabView(nullptr),
	  fEnabled(true)
{
}


BTab::~BTab()
{
	// A tab owns its page only while it is in no tab view; inside one, the page belongs to the
	// container's children.
	if (fTabView == nullptr)
		delete fView;
}


const char*
BTab::Label() const
{
	return fLabel.c_str();
}


void
BTab::SetLabel(const char* label)
{
	fLabel = label != nullptr ? label : "";
	if (fTabView != nullptr)
		fTabView->Invalidate();
}


bool
BTab::IsSelected() const
{
	// With nothing selected, TabAt(-1) is null and matches no tab.
	return fTabView != nullptr && fTabView->TabAt(fTabView->Selection()) == this;
}


void
BTab::SetEnabled(bool enabled)
{
	fEnabled = enabled;
	if (fTabView != nullptr)
		fTabView->Invalidate();
}


bool
BTab::IsEnabled() const
{
	return fEnabled;
}


BView*
BTab::View() const
{
	return fView;
}


void
BTab::SetView(BView* contents)
{
	if (contents == fView)
		return;
	// Asked before the swap, so that the new page is left visible if this tab is the selected one
	// and hidden otherwise. The old page is deleted, not handed back.
	bool selected = IsSelected();
	if (fView != nullptr) {
		fView->RemoveSelf();
		delete fView;
	}
	fView = contents;
	if (fTabView != nullptr && fView != nullptr) {
		fTabView->ContainerView()->AddChild(fView);
		if (!selected)
			fView->Hide();
	}
}


// #pragma mark -


BTabView::BTabView(
	BRect frame, const char* name, button_width width, uint32 resizingMode, uint32 flags)
	: BView(frame, name, resizingMode, flags),
	  fContainer(nullptr),
	  fSelection(-1),
	  fTabHeight(0),
	  fTabWidth(width)
{
	SetFont(be_plain_font);
	// A line height of 14 gives a tab row 23 high, so the container starts at 26.
	fTabHeight = LineHeight(*be_plain_font) + 9;
	SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
	BRect bounds = Bounds();
	fContainer = new BView(BRect(kContainerInset, fTabHeight + kContainerInset,
							   bounds.right - kContainerInset, bounds.bottom - kContainerInset),
		"view container", B_FOLLOW_ALL, B_WILL_DRAW);
	fContainer->SetViewColor(ViewColor());
	AddChild(fContainer);
}


BTabView::~BTabView()
{
	// The pages go with the container, as views of this one.
	for (BTab* tab : fTabs) {
		// With fView cleared the tab's destructor deletes nothing; the BView destructor runs after
		// this body and deletes the container and its pages once.
		tab->fTabView = nullptr;
		tab->fView = nullptr;
		delete tab;
	}
}


void
BTabView::AttachedToWindow()
{
	if (Parent() != nullptr) {
		SetViewColor(Parent()->ViewColor());
		// The container covers most of this view and has a colour of its own, so it has to follow
		// the parent's too.
		fContainer->SetViewColor(ViewColor());
	}
	SetLowColor(ViewColor());
}


void
BTabView::_LayoutContainer()
{
	BRect bounds = Bounds();
	// Repeats the constructor's geometry for a changed tab height: bounds of 300 by 200 and a
	// height of 23 put the container at (3, 26) with size 294 by 171, which leaves 3 at the right
	// and the bottom.
	fContainer->MoveTo(kContainerInset, fTabHeight + kContainerInset);
	fContainer->ResizeTo(
		bounds.Width() - 2 * kContainerInset, bounds.Height() - fTabHeight - 2 * kContainerInset);
}


void
BTabView::GetPreferredSize(float* width, float* height)
{
	float contentWidth = 0;
	float contentHeight = 0;
	for (BTab* tab : fTabs) {
		if (tab->View() == nullptr)
			continue;
		// Right and bottom rather than width and height, so a page's offset inside the container
		// counts as well. Tabs without a page are skipped.
		BRect frame = tab->View()->Frame();
		contentWidth = std::max(contentWidth, frame.right);
		contentHeight = std::max(contentHeight, frame.bottom);
	}
	float tabsRight = fTabs.empty() ? 0 : TabFrame(CountTabs() - 1).right + kTabInset;
	if (width != nullptr)
		*width = std::max(contentWidth + 2 * kContainerInset, tabsRight);
	if (height != nullptr)
		*height = contentHeight + fTabHeight + 2 * kContainerInset;
}


void
BTabView::AddTab(BView* target, BTab* tab)
{
	if (tab == nullptr)
		tab = new BTab(target);
	else if (target != nullptr)
		tab->fView = target;
	tab->fTabView = this;
	fTabs.push_back(tab);
	if (tab->fView != nullptr) {
		fContainer->AddChild(tab->fView);
		// Each page enters hidden. The first tab added is then selected, and Select undoes that
		// one Hide.
		tab->fView->Hide();
	}
	if (fSelection < 0)
		Select(0);
	else
		Invalidate();
}


BTab*
BTabView::RemoveTab(int32 index)
{
	if (index < 0 || index >= CountTabs())
		return nullptr;
	BTab* tab = fTabs[index];
	fTabs.erase(fTabs.begin() + index);
	if (tab->fView != nullptr) {
		if (tab->fView->IsHidden())
			tab->fView->Show();
		tab->fView->RemoveSelf();
	}
	tab->fTabView = nullptr;
	if (fSelection == index) {
		// Cleared before Select, which would otherwise return early on an equal index or hide the
		// wrong page, as the erase has shifted the later tabs down. With three tabs, removing a
		// selected 2 selects 1, and removing a selected 0 selects the tab now at 0.
		fSelection = -1;
		if (!fTabs.empty())
			Select(std::min(index, CountTabs() - 1));
	} else if (fSelection > index)
		fSelection--;
	Invalidate();
	// The caller owns the returned tab, and with fTabView cleared the tab owns its page again.
	return tab;
}


BTab*
BTabView::TabAt(int32 index) const
{
	if (index < 0 || index >= CountTabs())
		return nullptr;
	return fTabs[index];
}


int32
BTabView::CountTabs() const
{
	return (int32)fTabs.size();
}


int32
BTabView::IndexOf(BTab* tab) const
{
	auto found = std::find(fTabs.begin(), fTabs.end(), tab);
	return found == fTabs.end() ? -1 : int32(found - fTabs.begin());
}


void
BTabView::Select(int32 index)
{
	// The enabled state is not tested here; MouseDown and KeyDown check it before they call, so
	// code may select a disabled tab.
	if (index < 0 || index >= CountTabs() || index == fSelection)
		return;
	if (BTab* previous = TabAt(fSelection); previous != nullptr && previous->fView != nullptr)
		previous->fView->Hide();
	fSelection = index;
	if (fTabs[index]->fView != nullptr)
		fTabs[index]->fView->Show();
	Invalidate();
}


int32
BTabView::Selection() const
{
	return fSelection;
}


BView*
BTabView::ContainerView() const
{
	return fContainer;
}


void
BTabView::SetTabHeight(float height)
{
	// The floor of 4 keeps a tab row in place even for zero or negative heights.
	fTabHeight = std::max(height, 4.0f);
	_LayoutContainer();
	Invalidate();
}


float
BTabView::TabHeight() const
{
	return fTabHeight;
}


void
BTabView::SetTabWidth(button_width width)
{
	fTabWidth = width;
	Invalidate();
}


button_width
BTabView::TabWidth() const
{
	return fTabWidth;
}


// Adds up the widths of all tabs before this one. For labels 30 and 60 wide, the default rule
// gives widths of 64 and 80, so the tabs span 6 to 69 and 70 to 149; B_WIDTH_FROM_WIDEST would
// give both 80. An index out of range yields an invalid rectangle.
BRect
BTabView::TabFrame(int32 index) const
{
	if (index < 0 || index >= CountTabs())
		return BRect();
	BFont font;
	GetFont(&font);
	float widest = 0;
	for (BTab* tab : fTabs)
		widest = std::max(widest, ceilf(font.StringWidth(tab->Label())));
	float left = kTabInset;
	for (int32 i = 0; i <= index; i++) {
		float labelWidth = ceilf(font.StringWidth(fTabs[i]->Label()));
		float width;
		switch (fTabWidth) {
			case B_WIDTH_FROM_WIDEST:
				width = widest + 20;
				break;
			case B_WIDTH_FROM_LABEL:
				width = labelWidth + 20;
				break;
			default:
				width = std::max(labelWidth + 20, 64.0f);
				break;
		}
		if (i == index)
			return BRect(left, 0, left + width - 1, fTabHeight);
		left += width;
	}
	return BRect();
}


void
BTabView::Draw(BRect)
{
	BRect bounds = Bounds();
	SetHighColor(ViewColor());
	FillRect(BRect(bounds.left, bounds.top, bounds.right, fTabHeight));

	// The page's raised frame, open where the selected tab meets it.
	BRect page(bounds.left, fTabHeight, bounds.right, bounds.bottom);
	// Drawn before the tabs, which then paint over its top edge.
	DrawBevel(this, page, false);
	SetHighColor(kControlDark);
	StrokeLine(BPoint(page.right, page.top + 1), page.RightBottom());
	StrokeLine(page.RightBottom(), BPoint(page.left + 1, page.bottom));

	BFont font;
	GetFont(&font);
	float baseline = floorf((fTabHeight - LineHeight(font)) / 2) + Baseline(font) + 1;
	for (int32 i = 0; i < CountTabs(); i++) {
		BRect frame = TabFrame(i);
		bool selected = i == fSelection;
		if (!selected)
			frame.top += 2;
		// The selected tab is filled in the view colour down to row fTabHeight, which covers the
		// page's top edge there and joins the two. The others are darker and start 2 lower, with
		// their text 1 lower.
		SetHighColor(selected ? ViewColor() : tint_color(ViewColor(), B_DARKEN_1_TINT));
		FillRect(BRect(frame.left + 1, frame.top + 1, frame.right - 1, frame.bottom));
		SetHighColor(kControlShine);
		StrokeLine(BPoint(frame.left, frame.bottom), BPoint(frame.left, frame.top + 2));
		StrokeLine(BPoint(frame.left + 2, frame.top), BPoint(frame.right - 2, frame.top));
		// Start and end coincide: this is the corner point between the left edge and the top edge,
		// which both stop short of it.
		StrokeLine(BPoint(frame.left + 1, frame.top + 1), BPoint(frame.left + 1, frame.top + 1));
		SetHighColor(kControlDark);
		StrokeLine(BPoint(frame.right, frame.top + 2), BPoint(frame.right, frame.bottom - 1));
		StrokeLine(BPoint(frame.right - 1, frame.top + 1), BPoint(frame.right - 1, frame.top + 1));
		if (selected) {
			SetHighColor(ViewColor());
			StrokeLine(BPoint(frame.left + 1, frame.bottom), BPoint(frame.right - 1, frame.bottom));
		}
		BTab* tab = fTabs[i];
		float labelWidth = font.StringWidth(tab->Label());
		SetHighColor(tab->IsEnabled() ? ui_color(B_CONTROL_TEXT_COLOR) : kDisabledText);
		SetDrawingMode(B_OP_OVER);
		DrawString(tab->Label(),
			BPoint(floorf(frame.left + (frame.Width() - labelWidth) / 2),
				baseline + (selected ? 0 : 1)));
		SetDrawingMode(B_OP_COPY);
		if (selected && IsFocus()) {
			SetHighColor(kFocusColor);
			StrokeLine(BPoint(frame.left + 8, baseline + 3), BPoint(frame.right - 8, baseline + 3));
		}
	}
}


void
BTabView::MouseDown(BPoint where)
{
	for (int32 i = 0; i < CountTabs(); i++) {
		// A press on a disabled tab matches nothing and leaves the selection alone.
		if (TabFrame(i).Contains(where) && fTabs[i]->IsEnabled()) {
			Select(i);
			return;
		}
	}
}


void
BTabView::KeyDown(const char* bytes, int32 numBytes)
{
	if (numBytes == 1 && (bytes[0] == B_LEFT_ARROW || bytes[0] == B_RIGHT_ARROW)) {
		int32 step = bytes[0] == B_LEFT_ARROW ? -1 : 1;
		// Steps over disabled tabs and stops at the ends without wrapping: with tab 1 disabled,
		// right from 0 goes to 2. The arrow keys are used up even when no tab can be reached.
		for (int32 i = fSelection + step; i >= 0 && i < CountTabs(); i += step) {
			if (fTabs[i]->IsEnabled()) {
				Select(i);
				break;
			}
		}
		return;
	}
	BView::KeyDown(bytes, numBytes);
}
