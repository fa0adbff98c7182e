#ifndef DEFAULT_MEDIA_THEME_H
#define DEFAULT_MEDIA_THEME_H

#include <MediaTheme.h>

class BContinuousParameter;
class BControl;
class BDiscreteParameter;
class BMenuField;
class BMessage;
class BParameter;
class BParameterGroup;

namespace BPrivate {

// The theme used unless another is preferred: a tab for each top-level
// group (a plain panel when there is one), a slider for each continuous
// parameter, a push button for each discrete one of kind B_BUTTON, a check
// box for each other discrete one with two values, a pop-up menu for the
// rest and a line of text for each named null parameter. Every control
// shows the node's value when the view is made, follows the values the
// node announces while the view is in a window, and sets the node's value
// when the user changes it.
class DefaultMediaTheme : public BMediaTheme {
public:
	DefaultMediaTheme();

	// What the controls send to the view at the root: "be:parameter" names
	// the parameter; a slider adds "steps" (the value is "be:value" of that
	// many), a check box "off" and "on", a menu item and a button "value".
	static constexpr uint32 kValueChanged = 'tPrm';

	// Sets the parameter message names to the value it carries; the node
	// hears of it on its control thread.
	static status_t ApplyValue(BParameterWeb* web, const BMessage* message);
	// Points every control below root at root.
	static void TargetControls(BView* root);

	// While root is in a window, B_MEDIA_NEW_PARAMETER_VALUE notices of
	// the web's node reach it.
	static void WatchValues(BView* root, BParameterWeb* web);
	static void StopWatchingValues(BView* root, BParameterWeb* web);
	// Moves the control of the parameter that such a notice names to the
	// value it carries; a slider the user holds keeps its place.
	static void ShowValue(BView* root, BParameterWeb* web, const BMessage* notice);

protected:
	BView* MakeViewFor(BParameterWeb* web, const BRect* hintRect) override;

private:
	static BView* _MakePanel(BParameterGroup* group, float controlWidth);
	static void _AddGroup(BView* panel, BParameterGroup* group, float controlWidth, float* top,
		float* right, bool titled);
	static BView* _MakeControl(BParameter* parameter, float controlWidth);
	static BView* _MakeSlider(BContinuousParameter* parameter, float controlWidth);
	static BView* _MakeChoice(BDiscreteParameter* parameter);
	static void _ShowOnControl(BControl* control, BParameter* parameter, const void* value);
	static void _ShowOnMenu(BMenuField* field, int32 id, int32 value);
};

}

#endif
