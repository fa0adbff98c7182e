/*
 * Holds a theme's own copies of its name and info, and chooses the theme that builds the view for
 * a parameter web: the caller's, else the preferred one, else a built-in default.
 */
#include <MediaTheme.h>

#include <stdlib.h>
#include <string.h>

#include <mutex>

#include <ParameterWeb.h>
#include <View.h>

#include "DefaultMediaTheme.h"

namespace {

std::mutex sThemeLock;
BMediaTheme* sPreferredTheme = nullptr;


BMediaTheme*
DefaultTheme()
{
	static BPrivate::DefaultMediaTheme sDefault;
	return &sDefault;
}

}


BMediaTheme::BMediaTheme(const char* name, const char* info, const void*, int32 themeID)
	: fName(strdup(name != nullptr ? name : "")),
	  fInfo(strdup(info != nullptr ? info : "")),
	  fID(themeID)
{
}


BMediaTheme::~BMediaTheme()
{
	free(fName);
	free(fInfo);
}


const char*
BMediaTheme::Name()
{
	return fName;
}


const char*
BMediaTheme::Info()
{
	return fInfo;
}


int32
BMediaTheme::ID()
{
	return fID;
}


BView*
BMediaTheme::ViewFor(BParameterWeb* web, const BRect* hintRect, BMediaTheme* theme)
{
	if (web == nullptr)
		return nullptr;
	if (theme == nullptr)
		theme = PreferredTheme();
	BView* view = theme->MakeViewFor(web, hintRect);
	// Without a view nothing is left to hold the web, so it is deleted here; the caller must not
	// touch it after this failure.
	if (view == nullptr)
		delete web;
	return view;
}


status_t
BMediaTheme::SetPreferredTheme(BMediaTheme* defaultTheme)
{
	std::lock_guard<std::mutex> lock(sThemeLock);
	// Only the pointer is kept, never deleted here; null brings back the default.
	sPreferredTheme = defaultTheme;
	return B_OK;
}


BMediaTheme*
BMediaTheme::PreferredTheme()
{
	std::lock_guard<std::mutex> lock(sThemeLock);
	return sPreferredTheme != nullptr ? sPreferredTheme : DefaultTheme();
}
