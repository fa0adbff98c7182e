#include "DefaultMediaTheme.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include <CheckBox.h>
#include <Control.h>
#include <MenuField.h>
#include <MenuItem.h>
#include <Message.h>
#include <OS.h>
#include <ParameterWeb.h>
#include <PopUpMenu.h>
#include <Slider.h>
#include <StringView.h>
#include <TabView.h>

#include "ThemePanelView.h"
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
		view->ResizeTo(std::max(right + kMargin, 2 * kMargin + 80),
			std::max(top - kSpacing + kMargin, 2 * kMargin));
		return view;
	}

	std::vector<BView*> panels;
	float width = 0;
	float height = 0;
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
	int32 channels = std::clamp(parameter->CountChannels(), int32(1), kMaxChannels);
	int32 values[kMaxChannels] = {};
	float floats[kMaxChannels] = {};
	size_t size = channels * sizeof(int32);
	bigtime_t when;

	switch (parameter->Type()) {
		case BParameter::B_CONTINUOUS_PARAMETER: {
			BContinuousParameter* continuous = static_cast<BContinuousParameter*>(parameter);
			int32 steps = StepsOf(continuous);
			BMessage* message = ValueMessage(parameter);
			message->AddInt32("steps", steps);
			BSlider* slider = new BSlider(BRect(0, 0, controlWidth, 10), parameter->Name(),
				parameter->Name(), message, 0, steps);
			slider->SetModificationMessage(new BMessage(*message));
			slider->SetLimitLabels(LimitLabel(continuous->MinValue(), parameter->Unit()).c_str(),
				LimitLabel(continuous->MaxValue(), parameter->Unit()).c_str());
			slider->SetKeyIncrementValue(std::max(steps / 100, int32(1)));
			float range = continuous->MaxValue() - continuous->MinValue();
			if (parameter->GetValue(floats, &size, &when) == B_OK && range > 0) {
				float position = (floats[0] - continuous->MinValue()) / range;
				slider->SetValue((int32)lroundf(position * steps));
			}
			slider->ResizeToPreferred();
			return slider;
		}
		case BParameter::B_DISCRETE_PARAMETER: {
			BDiscreteParameter* discrete = static_cast<BDiscreteParameter*>(parameter);
			bool known = parameter->GetValue(values, &size, &when) == B_OK;
			if (discrete->CountItems() == 2) {
				BMessage* message = ValueMessage(parameter);
				message->AddInt32("off", discrete->ItemValueAt(0));
				message->AddInt32("on", discrete->ItemValueAt(1));
				BCheckBox* box = new BCheckBox(
					BRect(0, 0, 10, 10), parameter->Name(), parameter->Name(), message);
				if (known && values[0] == discrete->ItemValueAt(1))
					box->SetValue(B_CONTROL_ON);
				box->ResizeToPreferred();
				return box;
			}
			BPopUpMenu* menu = new BPopUpMenu(parameter->Name());
			for (int32 i = 0; i < discrete->CountItems(); i++) {
				BMessage* message = ValueMessage(parameter);
				message->AddInt32("value", discrete->ItemValueAt(i));
				BMenuItem* item = new BMenuItem(discrete->ItemNameAt(i), message);
				if (known && values[0] == discrete->ItemValueAt(i))
					item->SetMarked(true);
				menu->AddItem(item);
			}
			BMenuField* field
				= new BMenuField(BRect(0, 0, 10, 10), parameter->Name(), parameter->Name(), menu);
			field->SetDivider(ceilf(be_plain_font->StringWidth(parameter->Name())) + 8);
			field->ResizeToPreferred();
			return field;
		}
		case BParameter::B_NULL_PARAMETER: {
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


status_t
DefaultMediaTheme::ApplyValue(BParameterWeb* web, const BMessage* message)
{
	int32 id;
	if (web == nullptr || message->FindInt32("be:parameter", &id) != B_OK)
		return B_BAD_VALUE;
	BParameter* parameter = FindParameter(web, id);
	if (parameter == nullptr)
		return B_BAD_VALUE;
	int32 channels = std::clamp(parameter->CountChannels(), int32(1), kMaxChannels);
	size_t size = channels * sizeof(int32);

	if (parameter->Type() == BParameter::B_CONTINUOUS_PARAMETER) {
		BContinuousParameter* continuous = static_cast<BContinuousParameter*>(parameter);
		int32 steps;
		int32 position;
		if (message->FindInt32("steps", &steps) != B_OK || steps <= 0
			|| message->FindInt32("be:value", &position) != B_OK)
			return B_BAD_VALUE;
		float range = continuous->MaxValue() - continuous->MinValue();
		float value
			= continuous->MinValue() + range * std::clamp(position, int32(0), steps) / steps;
		float values[kMaxChannels];
		std::fill(values, values + channels, value);
		return parameter->SetValue(values, size, system_time());
	}
	if (parameter->Type() != BParameter::B_DISCRETE_PARAMETER)
		return B_BAD_VALUE;
	int32 value;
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
	std::vector<BView*> views { root };
	while (!views.empty()) {
		BView* view = views.back();
		views.pop_back();
		if (BControl* control = dynamic_cast<BControl*>(view))
			control->SetTarget(root);
		else if (BMenuField* field = dynamic_cast<BMenuField*>(view)) {
			if (field->Menu() != nullptr)
				field->Menu()->SetTargetForItems(root);
			continue;
		}
		for (int32 i = 0; i < view->CountChildren(); i++)
			views.push_back(view->ChildAt(i));
	}
}

}
