/*
 * Reads the signature, the launch flags and the version of an application file from its resources.
 * SetTo() creates the resource object, which this one owns until Unset(), and the getters copy
 * what they find there to the caller. fInitStatus says whether a file was set; resources that
 * cannot be read show up only in the getters' results.
 */
#include <AppFileInfo.h>

#include <string.h>

#include <new>

#include <ByteOrder.h>
#include <File.h>
#include <Resources.h>
#include <StorageDefs.h>

#include "VersionResource.h"

namespace {

const type_code kSignatureType = 'MIMS';
const char* const kSignatureName = "BEOS:APP_SIG";
const type_code kAppFlagsType = 'APPF';
const char* const kAppFlagsName = "BEOS:APP_FLAGS";

}


BAppFileInfo::BAppFileInfo()
	: fResources(nullptr),
	  fInitStatus(B_NO_INIT)
{
}


BAppFileInfo::BAppFileInfo(BFile* file)
	: fResources(nullptr),
	  fInitStatus(B_NO_INIT)
{
	SetTo(file);
}


BAppFileInfo::~BAppFileInfo()
{
	Unset();
}


status_t
BAppFileInfo::SetTo(BFile* file)
{
	// The old file goes first, so a failure below leaves nothing of it behind.
	Unset();
	if (file == nullptr)
		return fInitStatus = B_BAD_VALUE;
	if (file->InitCheck() != B_OK)
		return fInitStatus = file->InitCheck();

	// A file without resources is still a file to ask: each query then
	// answers with the reason the resources could not be read.
	fResources = new (std::nothrow) BResources(file);
	if (fResources == nullptr)
		return fInitStatus = B_NO_MEMORY;
	return fInitStatus = B_OK;
}


void
BAppFileInfo::Unset()
{
	delete fResources;
	fResources = nullptr;
	fInitStatus = B_NO_INIT;
}


status_t
BAppFileInfo::InitCheck() const
{
	return fInitStatus;
}


status_t
BAppFileInfo::GetSignature(char* signature) const
{
	if (signature == nullptr)
		return B_BAD_VALUE;
	size_t size;
	status_t status;
	const char* text = (const char*)_Load(kSignatureType, kSignatureName, &size, &status);
	if (text == nullptr)
		return status;
	// The stored text must end in its NUL within what the caller can take.
	size_t length = strnlen(text, size);
	// A length equal to size means that no NUL was found. The NUL is copied too, so a text of
	// B_MIME_TYPE_LENGTH characters is already one too long.
	if (length == size || length >= B_MIME_TYPE_LENGTH)
		return B_BAD_DATA;
	memcpy(signature, text, length + 1);
	return B_OK;
}


status_t
BAppFileInfo::GetAppFlags(uint32* flags) const
{
	if (flags == nullptr)
		return B_BAD_VALUE;
	size_t size;
	status_t status;
	const void* data = _Load(kAppFlagsType, kAppFlagsName, &size, &status);
	if (data == nullptr)
		return status;
	if (size != sizeof(uint32))
		return B_BAD_DATA;
	// Copied instead of read through a cast, since the resource data need not be aligned for a
	// uint32. It is stored little-endian.
	uint32 stored;
	memcpy(&stored, data, sizeof(stored));
	*flags = B_LENDIAN_TO_HOST_INT32(stored);
	return B_OK;
}


status_t
BAppFileInfo::GetVersionInfo(version_info* info, version_kind kind) const
{
	if (info == nullptr)
		return B_BAD_VALUE;
	// fResources is null unless this is B_OK.
	if (fInitStatus != B_OK)
		return fInitStatus;
	return BPrivate::ReadVersionInfo(*fResources, kind, info);
}


// The data stays the property of fResources and is gone after the next SetTo() or Unset(), so the
// getters copy it.
const void*
BAppFileInfo::_Load(type_code type, const char* name, size_t* size, status_t* status) const
{
	*status = fInitStatus != B_OK ? fInitStatus : fResources->InitCheck();
	if (*status != B_OK)
		return nullptr;
	const void* data = fResources->LoadResource(type, name, size);
	if (data == nullptr)
		*status = B_NAME_NOT_FOUND;
	return data;
}
