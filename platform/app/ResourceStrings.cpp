/*
 * Looks up string resources by id, either in the application's own resources, which are borrowed,
 * or in those of a given file, which this object owns. SetStringFile() switches between them;
 * texts found in a file's resources last only until the next switch or the destructor.
 */
#include <ResourceStrings.h>

#include <string.h>

#include <new>

#include <Resources.h>
#include <String.h>
#include <TypeConstants.h>

#include "AppResources.h"


BResourceStrings::BResourceStrings()
	: fResources(nullptr),
	  fOwnsResources(false),
	  fInitStatus(B_NO_INIT)
{
	SetStringFile(nullptr);
}


BResourceStrings::BResourceStrings(const char* path)
	: fResources(nullptr),
	  fOwnsResources(false),
	  fInitStatus(B_NO_INIT)
{
	// Null is an error here, although SetStringFile() takes it to mean the application's
	// resources.
	if (path == nullptr)
		fInitStatus = B_BAD_VALUE;
	else
		SetStringFile(path);
}


BResourceStrings::~BResourceStrings()
{
	_Unset();
}


status_t
BResourceStrings::InitCheck() const
{
	return fInitStatus;
}


const char*
BResourceStrings::FindString(int32 id)
{
	if (fResources == nullptr)
		return nullptr;

	size_t size;
	// size is set only when a text is found, so the null test has to come before memchr().
	const char* text = (const char*)fResources->LoadResource(B_STRING_TYPE, id, &size);
	// A text without its NUL would be read past its end.
	if (text == nullptr || memchr(text, '\0', size) == nullptr)
		return nullptr;
	return text;
}


BString*
BResourceStrings::NewString(int32 id)
{
	const char* text = FindString(id);
	return text != nullptr ? new (std::nothrow) BString(text) : nullptr;
}


status_t
BResourceStrings::SetStringFile(const char* path)
{
	_Unset();
	if (path == nullptr) {
		fResources = BPrivate::AppResources(&fInitStatus);
		return fInitStatus;
	}

	BResources* resources = new (std::nothrow) BResources(path);
	if (resources == nullptr)
		return fInitStatus = B_NO_MEMORY;
	fInitStatus = resources->InitCheck();
	// fResources stays null on failure, so lookups return null while InitCheck() keeps the reason.
	if (fInitStatus != B_OK) {
		delete resources;
		return fInitStatus;
	}
	fResources = resources;
	fOwnsResources = true;
	return B_OK;
}


void
BResourceStrings::_Unset()
{
	if (fOwnsResources)
		delete fResources;
	fResources = nullptr;
	fOwnsResources = false;
	fInitStatus = B_NO_INIT;
}
