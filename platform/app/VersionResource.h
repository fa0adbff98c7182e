#ifndef _VERSION_RESOURCE_H
#define _VERSION_RESOURCE_H

#include <AppFileInfo.h>
#include <SupportDefs.h>

class BResources;

namespace BPrivate {

extern const type_code kVersionResourceType;
extern const char* const kVersionResourceName;
// One record as stored: five 32-bit numbers and the two text fields.
extern const size_t kVersionRecordSize;

// Reads one record of the version resource ("BEOS:APP_VERSION", 'APPV').
// B_NAME_NOT_FOUND when there is none, B_BAD_DATA when it is too short to
// hold the record asked for. The texts always come back NUL-terminated.
status_t ReadVersionInfo(const BResources& resources, version_kind kind, version_info* info);

// The same from the resources of the file at path.
status_t ReadVersionInfo(const char* path, version_kind kind, version_info* info);

}

#endif
