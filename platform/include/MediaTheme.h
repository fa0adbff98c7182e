#ifndef _MEDIA_THEME_H
#define _MEDIA_THEME_H

#include <Rect.h>
#include <SupportDefs.h>

class BParameterWeb;
class BView;

// Builds the views that show a parameter web: a tab for each top-level
// group, a control for each parameter.
class BMediaTheme {
public:
	virtual ~BMediaTheme();

	const char* Name();
	const char* Info();
	int32 ID();

	// The controls of the web in a new view that the caller owns; the
	// default theme when theme is null. Null when the web is null. The view
	// takes the web and deletes it with itself (the default theme's
	// controls set the node's values through it); a theme that makes no
	// view deletes the web at once.
	static BView* ViewFor(
		BParameterWeb* web, const BRect* hintRect = nullptr, BMediaTheme* theme = nullptr);
	static status_t SetPreferredTheme(BMediaTheme* defaultTheme = nullptr);
	static BMediaTheme* PreferredTheme();

protected:
	BMediaTheme(const char* name, const char* info, const void* addOn = nullptr, int32 themeID = 0);

	virtual BView* MakeViewFor(BParameterWeb* web, const BRect* hintRect = nullptr) = 0;

private:
	char* fName;
	char* fInfo;
	int32 fID;
};

#endif
