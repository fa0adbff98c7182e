/*
 * Builds a view of controls for the parameters of a media node and carries values both ways.
 * MakeViewFor turns the web's visible groups into one panel or a set of tabs, and the controls get
 * messages holding the parameter's id and what is needed to turn their state into a value.
 * TargetControls points those messages at the root view, and ApplyValue writes what they say to
 * the parameter. In the other direction WatchValues subscribes the root to value notices, and
 * ShowValue moves the matching controls. Both directions read the same message fields, so these
 * must change together.
 */
#include "DefaultMediaTheme.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include <Button.h>
#include <CheckBox.h>
#include <Control.h>
#include <MediaRoster.h>
#include <MenuField.h>
#include <MenuItem.h>
#include <Message.h>
#include <Messenger.h>
#include <OS.h>
#include <ParameterWeb.h>
#include <PopUpMenu.h>
#include <Slider.h>
#include <StringView.h>
#include <TabView.h>

#include "ThemePanelView.h"
#include "ThemeSlider.h"
#include "ThemeTabView.h"

namespace BPrivate {

namespace {

const float kMargin = 10;
const float kSpacing = 8;
const float kDefaultControlWidth = 240;
const int32 kMaxChannels = 32;
// A continuous parameter without a usable step is shown in this many.
const int32 kDefaultSteps = 1000;
const int32 kMaxSteps = 100000;


// The slider's highest position. A range of 10 with a step of 0.5 gives 20; a step that would need
// more than kMaxSteps, or rounds to none, falls back to kDefaultSteps. An empty or NaN range gives
// 1 rather than 0, as ApplyValue divides by the steps.
int32
StepsOf(BContinuousParameter* parameter)
{
	float range = parameter->MaxValue() - parameter->MinValue();
	float step = parameter->ValueStep();
	if (!(range > 0))
		return 1;
	if (step > 0) {
		float steps = roundf(range / step);
		if (steps >= 1 && steps <= kMaxSteps)
			return (int32)steps;
	}
	return kDefaultSteps;
}


int32
ChannelsOf(BParameter* parameter)
{
	// Never more than the fixed value arrays hold, and at least one, so that there is a first
	// channel to show.
	return std::clamp(parameter->CountChannels(), int32(1), kMaxChannels);
}


// The slider's position, of steps, that shows value; the nearer end for a
// value outside the parameter's range.
int32
SliderPositionFor(BContinuousParameter* parameter, float value, int32 steps)
{
	float range = parameter->MaxValue() - parameter->MinValue();
	if (!(range > 0) || !std::isfinite(value))
		return 0;
	// On a range of -60 to 0 with 60 steps, -15 gives 0.75 and so position 45.
	float position = std::clamp((value - parameter->MinValue()) / range, 0.0f, 1.0f);
	return (int32)lroundf(position * steps);
}


// The parameter a control's message sets; -1 for none.
int32
ParameterOf(const BMessage* message)
{
	int32 id;
	if (message == nullptr || message->what != DefaultMediaTheme::kValueChanged
		|| message->FindInt32("be:parameter", &id) != B_OK)
		return -1;
	return id;
}


// The controls and menu fields below root, at every depth.
std::vector<BView*>
ControlsBelow(BView* root)
{
	std::vector<BView*> controls;
	std::vector<BView*> views { root };
	while (!views.empty()) {
		BView* view = views.back();
		views.pop_back();
		// A control's own children are still walked, but a menu field ends its branch, as its
		// items are reached through Menu(). A field without a menu is left out, so callers use
		// Menu() unchecked.
		if (dynamic_cast<BControl*>(view) != nullptr)
			controls.push_back(view);
		else if (BMenuField* field = dynamic_cast<BMenuField*>(view)) {
			if (field->Menu() != nullptr)
				controls.push_back(view);
			continue;
		}
		for (int32 i = 0; i < view->CountChildren(); i++)
			views.push_back(view->ChildAt(i));
	}
	return controls;
}


BMessage*
ValueMessage(BParameter* parameter)
{
	BMessage* message = new BMessage(DefaultMediaTheme::kValueChanged);
	message->AddInt32("be:parameter", parameter->ID());
	return message;
}


std::string
LimitLabel(float value, const char* unit)
{
	char text[64];
	snprintf(text, sizeof(text), "%g%s", value, unit != nullptr ? unit : "");
	return text;
}


BParameter*
FindParameter(BParameterWeb* web, int32 id)
{
	for (int32 i = 0; i < web->CountParameters(); i++) {
		BParameter* parameter = web->ParameterAt(i);
		if (parameter != nullptr && parameter->ID() == id)
			return parameter;
	}
	return nullptr;
}

}


DefaultMediaTheme::DefaultMediaTheme()
	: BMediaTheme("Default", "The controls of the platform's default theme")
{
}


BView*
DefaultMediaTheme::MakeViewFor(BParameterWeb* web, const BRect* hintRect)
{
	float controlWidth = kDefaultControlWidth;
	// A hint 300 wide gives controls of 280; one of 100 or less, or an invalid one, leaves the
	// default width. The hint's height and position are not used.
	if (hintRect != nullptr && hintRect->IsValid() && hintRect->Width() > 2 * kMargin + 80)
		controlWidth = hintRect->Width() - 2 * kMargin;

	std::vector<BParameterGroup*> groups;
	for (int32 i = 0; i < web->CountGroups(); i++) {
		BParameterGroup* group = web->GroupAt(i);
		if (group != nullptr && (group->Flags() & B_HIDDEN_PARAMETER) == 0)
			groups.push_back(group);
	}

	if (groups.size() <= 1) {
		ThemePanelView* view = new ThemePanelView(BRect(0, 0, 0, 0), "Controls", web);
		float top = kMargin;
		float right = 0;
		if (!groups.empty())
			_AddGroup(view, groups[0], controlWidth, &top, &right, false);
		// top stands kSpacing below the last control, and the bottom margin takes that place: a
		// control ending at 40 leaves top at 48 and gives a height of 50.
		view->ResizeTo(std::max(right + kMargin, 2 * kMargin + 80),
			std::max(top - kSpacing + kMargin, 2 * kMargin));
		return view;
	}

	std::vector<BView*> panels;
	float width = 0;
	float height = 0;
	// The panels are all measured before any becomes a page, since the largest width and height
	// apply to each. They lie at (0, 0), so the frame's right and bottom are their size.
	for (BParameterGroup* group : groups) {
		BView* panel = _MakePanel(group, controlWidth);
		width = std::max(width, panel->Frame().right);
		height = std::max(height, panel->Frame().bottom);
		panels.push_back(panel);
	}
	ThemeTabView* tabs = new ThemeTabView(BRect(0, 0, 200, 200), "Controls", web);
	for (BView* panel : panels) {
		// Every page as large as the largest, so that none is cut.
		panel->ResizeTo(width, height);
		tabs->AddTab(panel);
	}
	float preferredWidth;
	float preferredHeight;
	tabs->GetPreferredSize(&preferredWidth, &preferredHeight);
	tabs->ResizeTo(preferredWidth, preferredHeight);
	return tabs;
}


BView*
DefaultMediaTheme::_MakePanel(BParameterGroup* group, float controlWidth)
{
	BView* panel = new BView(BRect(0, 0, 0, 0), group->Name(), B_FOLLOW_NONE, B_WILL_DRAW);
	panel->SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
	float top = kMargin;
	float right = 0;
	_AddGroup(panel, group, controlWidth, &top, &right, false);
	panel->ResizeTo(std::max(right + kMargin, 2 * kMargin + 80),
		std::max(top - kSpacing + kMargin, 2 * kMargin));
	return panel;
}


// Lays a group out in one column, its own parameters first and then its subgroups, by recursion.
// top is where the next view goes and right the widest edge so far; both run on through the
// recursion, and the caller sizes the panel from them. A hidden group takes everything below it
// along.
void
DefaultMediaTheme::_AddGroup(
	BView* panel, BParameterGroup* group, float controlWidth, float* top, float* right, bool titled)
{
	if (titled && group->Name()[0] != '\0') {
		BStringView* title
			= new BStringView(BRect(kMargin, *top, kMargin, *top), group->Name(), group->Name());
		title->SetFont(be_bold_font);
		title->ResizeToPreferred();
		panel->AddChild(title);
		*top = title->Frame().bottom + kSpacing / 2;
		*right = std::max(*right, title->Frame().right);
	}
	for (int32 i = 0; i < group->CountParameters(); i++) {
		BParameter* parameter = group->ParameterAt(i);
		if (parameter == nullptr || (parameter->Flags() & B_HIDDEN_PARAMETER) != 0)
			continue;
		BView* control = _MakeControl(parameter, controlWidth);
		if (control == nullptr)
			continue;
		control->MoveTo(kMargin, *top);
		panel->AddChild(control);
		*top = control->Frame().bottom + kSpacing;
		*right = std::max(*right, control->Frame().right);
	}
	for (int32 i = 0; i < group->CountGroups(); i++) {
		BParameterGroup* subgroup = group->GroupAt(i);
		if (subgroup != nullptr && (subgroup->Flags() & B_HIDDEN_PARAMETER) == 0)
			_AddGroup(panel, subgroup, controlWidth, top, right, true);
	}
}


BView*
DefaultMediaTheme::_MakeControl(BParameter* parameter, float controlWidth)
{
	switch (parameter->Type()) {
		case BParameter::B_CONTINUOUS_PARAMETER:
			return _MakeSlider(static_cast<BContinuousParameter*>(parameter), controlWidth);
		case BParameter::B_DISCRETE_PARAMETER:
			return _MakeChoice(static_cast<BDiscreteParameter*>(parameter));
		case BParameter::B_NULL_PARAMETER: {
			// A null parameter has no value to set, so its name stands as a plain label, and
			// without a name it takes no space.
			if (parameter->Name()[0] == '\0')
				return nullptr;
			BStringView* note
				= new BStringView(BRect(0, 0, 10, 10), parameter->Name(), parameter->Name());
			note->ResizeToPreferred();
			return note;
		}
		default:
			return nullptr;
	}
}


// The slider counts whole positions from 0 to steps, not the parameter's unit. The step count
// travels in the message, so that ApplyValue and _ShowOnControl convert on the scale the slider
// was made with.
BView*
DefaultMediaTheme::_MakeSlider(BContinuousParameter* parameter, float controlWidth)
{
	int32 steps = StepsOf(parameter);
	BMessage* message = ValueMessage(parameter);
	message->AddInt32("steps", steps);
	ThemeSlider* slider = new ThemeSlider(
		BRect(0, 0, controlWidth, 10), parameter->Name(), parameter->Name(), message, 0, steps);
	slider->SetModificationMessage(new BMessage(*message));
	slider->SetLimitLabels(LimitLabel(parameter->MinValue(), parameter->Unit()).c_str(),
		LimitLabel(parameter->MaxValue(), parameter->Unit()).c_str());
	// One hundredth of the way, 10 of 1000 steps, but at least one, as 20 / 100 would be 0.
	slider->SetKeyIncrementValue(std::max(steps / 100, int32(1)));
	float values[kMaxChannels] = {};
	size_t size = ChannelsOf(parameter) * sizeof(float);
	bigtime_t when;
	// Only the first channel is shown, though ApplyValue sets them alike. When the value cannot be
	// read, the slider stays where it started.
	if (parameter->GetValue(values, &size, &when) == B_OK)
		slider->SetValue(SliderPositionFor(parameter, values[0], steps));
	slider->ResizeToPreferred();
	return slider;
}


BView*
DefaultMediaTheme::_MakeChoice(BDiscreteParameter* parameter)
{
	// A button sends a fixed value, its last item's, or 1 when the parameter has no items: with
	// items 0 and 1 it sends 1.
	if (strcmp(parameter->Kind(), B_BUTTON) == 0) {
		BMessage* message = ValueMessage(parameter);
		int32 items = parameter->CountItems();
		message->AddInt32("value", items > 0 ? parameter->ItemValueAt(items - 1) : 1);
		BButton* button
			= new BButton(BRect(0, 0, 10, 10), parameter->Name(), parameter->Name(), message);
		button->ResizeToPreferred();
		return button;
	}

	int32 values[kMaxChannels] = {};
	size_t size = ChannelsOf(parameter) * sizeof(int32);
	bigtime_t when;
	// Tells a real 0 from a failed read, which may leave the zeros in values: an item of value 0
	// must not be marked on the strength of those.
	bool known = parameter->GetValue(values, &size, &when) == B_OK;
	// A switch is a check box; any other choice, of two things or more, a
	// menu (a device's two formats are no "on" and "off").
	if (parameter->CountItems() == 2 && strcmp(parameter->Kind(), B_ENABLE) == 0) {
		// Carries off and on in place of value, which is how ApplyValue knows a check box. The
		// order of the items decides, not their values: items 5 and 7 send 5 when cleared and 7
		// when ticked.
		BMessage* message = ValueMessage(parameter);
		message->AddInt32("off", parameter->ItemValueAt(0));
		message->AddInt32("on", parameter->ItemValueAt(1));
		BCheckBox* box
			= new BCheckBox(BRect(0, 0, 10, 10), parameter->Name(), parameter->Name(), message);
		if (known && values[0] == parameter->ItemValueAt(1))
			box->SetValue(B_CONTROL_ON);
		box->ResizeToPreferred();
		return box;
	}
	BPopUpMenu* menu = new BPopUpMenu(parameter->Name());
	for (int32 i = 0; i < parameter->CountItems(); i++) {
		BMessage* message = ValueMessage(parameter);
		message->AddInt32("value", parameter->ItemValueAt(i));
		BMenuItem* item = new BMenuItem(parameter->ItemNameAt(i), message);
		if (known && values[0] == parameter->ItemValueAt(i))
			item->SetMarked(true);
		menu->AddItem(item);
	}
	BMenuField* field
		= new BMenuField(BRect(0, 0, 10, 10), parameter->Name(), parameter->Name(), menu);
	field->SetDivider(ceilf(be_plain_font->StringWidth(parameter->Name())) + 8);
	field->ResizeToPreferred();
	return field;
}


// Turns a control's message, which must not be null, into a parameter value. A null web, an id the
// web lacks, missing fields or another type of parameter give B_BAD_VALUE before anything is set;
// otherwise the result is that of SetValue.
status_t
DefaultMediaTheme::ApplyValue(BParameterWeb* web, const BMessage* message)
{
	int32 id;
	if (web == nullptr || message->FindInt32("be:parameter", &id) != B_OK)
		return B_BAD_VALUE;
	BParameter* parameter = FindParameter(web, id);
	if (parameter == nullptr)
		return B_BAD_VALUE;
	int32 channels = ChannelsOf(parameter);
	size_t size = channels * sizeof(int32);

	if (parameter->Type() == BParameter::B_CONTINUOUS_PARAMETER) {
		BContinuousParameter* continuous = static_cast<BContinuousParameter*>(parameter);
		int32 steps;
		int32 position;
		if (message->FindInt32("steps", &steps) != B_OK || steps <= 0
			|| message->FindInt32("be:value", &position) != B_OK)
			return B_BAD_VALUE;
		float range = continuous->MaxValue() - continuous->MinValue();
		// Reverses SliderPositionFor: position 45 of 60 on a range of -60 to 0 gives -15. The
		// clamp keeps a position beyond the slider's ends from leaving the range.
		float value
			= continuous->MinValue() + range * std::clamp(position, int32(0), steps) / steps;
		float values[kMaxChannels];
		std::fill(values, values + channels, value);
		return parameter->SetValue(values, size, system_time());
	}
	if (parameter->Type() != BParameter::B_DISCRETE_PARAMETER)
		return B_BAD_VALUE;
	int32 value;
	// No value field means a check box: BControl adds its state as be:value when it sends the
	// message, and any state but off selects on.
	if (message->FindInt32("value", &value) != B_OK) {
		int32 on;
		int32 off;
		int32 state;
		if (message->FindInt32("on", &on) != B_OK || message->FindInt32("off", &off) != B_OK
			|| message->FindInt32("be:value", &state) != B_OK)
			return B_BAD_VALUE;
		value = state != B_CONTROL_OFF ? on : off;
	}
	int32 values[kMaxChannels];
	std::fill(values, values + channels, value);
	return parameter->SetValue(values, size, system_time());
}


void
DefaultMediaTheme::TargetControls(BView* root)
{
	for (BView* view : ControlsBelow(root)) {
		if (BControl* control = dynamic_cast<BControl*>(view))
			control->SetTarget(root);
		else if (BMenuField* field = dynamic_cast<BMenuField*>(view))
			field->Menu()->SetTargetForItems(root);
	}
}


// A notice can reach only a view that belongs to a looper, so call this once root is attached to a
// window; earlier it does nothing and reports nothing. The same holds when the process has no
// media roster yet.
void
DefaultMediaTheme::WatchValues(BView* root, BParameterWeb* web)
{
	BMediaRoster* roster = BMediaRoster::CurrentRoster();
	if (roster != nullptr && web != nullptr && root->Looper() != nullptr)
		roster->StartWatching(BMessenger(root), web->Node(), B_MEDIA_NEW_PARAMETER_VALUE);
}


// Call it with the same web while root is still attached: without a looper it returns early and
// the watch stays in place.
void
DefaultMediaTheme::StopWatchingValues(BView* root, BParameterWeb* web)
{
	BMediaRoster* roster = BMediaRoster::CurrentRoster();
	if (roster != nullptr && web != nullptr && root->Looper() != nullptr)
		roster->StopWatching(BMessenger(root), web->Node(), B_MEDIA_NEW_PARAMETER_VALUE);
}


// Reads the first four bytes of the notice's data, the first channel's value, as float or int32 by
// the parameter's type. Shorter data, or an id the web lacks, changes nothing.
void
DefaultMediaTheme::ShowValue(BView* root, BParameterWeb* web, const BMessage* notice)
{
	int32 id;
	const void* value;
	ssize_t size;
	if (web == nullptr || notice->FindInt32("parameter", &id) != B_OK
		|| notice->FindData("value", B_RAW_TYPE, &value, &size) != B_OK
		|| size < ssize_t(sizeof(int32)))
		return;
	BParameter* parameter = FindParameter(web, id);
	if (parameter == nullptr)
		return;
	for (BView* view : ControlsBelow(root)) {
		if (BControl* control = dynamic_cast<BControl*>(view)) {
			if (ParameterOf(control->Message()) == id)
				_ShowOnControl(control, parameter, value);
		} else if (BMenuField* field = dynamic_cast<BMenuField*>(view)) {
			int32 discrete;
			memcpy(&discrete, value, sizeof(discrete));
			_ShowOnMenu(field, id, discrete);
		}
	}
}


void
DefaultMediaTheme::_ShowOnControl(BControl* control, BParameter* parameter, const void* value)
{
	if (parameter->Type() == BParameter::B_CONTINUOUS_PARAMETER) {
		ThemeSlider* slider = dynamic_cast<ThemeSlider*>(control);
		int32 steps;
		// A slider that reports itself held is left alone, so that a notice does not move it under
		// the user.
		if (slider == nullptr || slider->IsHeld()
			|| slider->Message()->FindInt32("steps", &steps) != B_OK)
			return;
		float continuous;
		memcpy(&continuous, value, sizeof(continuous));
		// SliderPositionFor would send such a value to position 0; returning keeps the last
		// position on show.
		if (!std::isfinite(continuous))
			return;
		slider->SetValue(
			SliderPositionFor(static_cast<BContinuousParameter*>(parameter), continuous, steps));
		return;
	}
	// A check box; a button has no state to show.
	int32 on;
	if (control->Message()->FindInt32("on", &on) != B_OK)
		return;
	int32 discrete;
	memcpy(&discrete, value, sizeof(discrete));
	control->SetValue(discrete == on ? B_CONTROL_ON : B_CONTROL_OFF);
}


void
DefaultMediaTheme::_ShowOnMenu(BMenuField* field, int32 id, int32 value)
{
	BMenu* menu = field->Menu();
	for (int32 i = 0; i < menu->CountItems(); i++) {
		BMenuItem* item = menu->ItemAt(i);
		int32 itemValue;
		// The items of a menu made by _MakeChoice share one parameter id, so the first item
		// already tells whether the menu is meant, and one of another parameter stays untouched.
		if (ParameterOf(item->Message()) != id
			|| item->Message()->FindInt32("value", &itemValue) != B_OK)
			return;
		// Items are unmarked as well as marked, so a value that no item has leaves the menu
		// without a mark.
		item->SetMarked(itemValue == value);
	}
}

}
