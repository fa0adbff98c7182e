#ifndef DEFAULT_MEDIA_THEME_H
#define DEFAULT_MEDIA_THEME_H

#include <MediaTheme.h>

class BMessage;
class BParameter;
class BParameterGroup;

namespace BPrivate {

// The theme used unless another is preferred: a tab for each top-level
// group (a plain panel when there is one), a slider for each continuous
// parameter, a check box for each discrete one with two values, a pop-up
// menu for the other discrete ones and a line of text for each named null
// parameter. Every control shows the node's value when the view is made
// and sets the node's value when the user changes it.
class DefaultMediaTheme : public BMediaTheme {
public:
	DefaultMediaTheme();

	// What the controls send to the view at the root: "be:parameter" names
	// the parameter; a slider adds "steps" (the value is "be:value" of that
	// many), a check box "off" and "on", a menu item "value".
	static constexpr uint32 kValueChanged = 'tPrm';

	// Sets the parameter message names to the value it carries; the node
	// hears of it on its control thread.
	static status_t ApplyValue(BParameterWeb* web, const BMessage* message);
	// Points every control below root at root.
	static void TargetControls(BView* root);

protected:
	BView* MakeViewFor(BParameterWeb* web, const BRect* hintRect) override;

private:
	static BView* _MakePanel(BParameterGroup* group, float controlWidth);
	static void _AddGroup(BView* panel, BParameterGroup* group, float controlWidth, float* top,
		float* right, bool titled);
	static BView* _MakeControl(BParameter* parameter, float controlWidth);
};

}

#endif
