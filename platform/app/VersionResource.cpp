/*
 * Copies one version record out of an application's resources into a version_info. The resource
 * holds fixed-size records one after another, picked by kind; the overload taking a path opens the
 * file and leaves the reading to the other.
 */
#include "VersionResource.h"

#include <string.h>

#include <Resources.h>

#include "ResourceTable.h"


namespace BPrivate {

const type_code kVersionResourceType = 'APPV';
const char* const kVersionResourceName = "BEOS:APP_VERSION";
const size_t kVersionRecordSize
	= 5 * sizeof(uint32) + sizeof(version_info::short_info) + sizeof(version_info::long_info);


status_t
ReadVersionInfo(const BResources& resources, version_kind kind, version_info* info)
{
	if (info == nullptr || (kind != B_APP_VERSION_KIND && kind != B_SYSTEM_VERSION_KIND))
		return B_BAD_VALUE;
	status_t status = resources.InitCheck();
	if (status != B_OK)
		return status;

	size_t size;
	const uint8* data
		= (const uint8*)resources.LoadResource(kVersionResourceType, kVersionResourceName, &size);
	if (data == nullptr)
		return B_NAME_NOT_FOUND;
	// The kind is the record's index: 0 starts at byte 0, 1 starts one record size further. A
	// resource that holds only the first record therefore still serves kind 0.
	size_t start = (size_t)kind * kVersionRecordSize;
	if (size < start + kVersionRecordSize)
		return B_BAD_DATA;

	const uint8* record = data + start;
	info->major = ResourceTable::ReadUInt32(record);
	info->middle = ResourceTable::ReadUInt32(record + 4);
	info->minor = ResourceTable::ReadUInt32(record + 8);
	info->variety = ResourceTable::ReadUInt32(record + 12);
	info->internal = ResourceTable::ReadUInt32(record + 16);
	memcpy(info->short_info, record + 20, sizeof(info->short_info));
	memcpy(info->long_info, record + 20 + sizeof(info->short_info), sizeof(info->long_info));
	// A field filled to its end by a careless writer must not run on.
	info->short_info[sizeof(info->short_info) - 1] = '\0';
	info->long_info[sizeof(info->long_info) - 1] = '\0';
	return B_OK;
}


status_t
ReadVersionInfo(const char* path, version_kind kind, version_info* info)
{
	if (path == nullptr)
		return B_BAD_VALUE;
	BResources resources(path);
	// The record is copied into info, so nothing there points into resources when it is destroyed
	// on return.
	return ReadVersionInfo(resources, kind, info);
}

}
