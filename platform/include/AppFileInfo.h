#ifndef _APP_FILE_INFO_H
#define _APP_FILE_INFO_H

#include <SupportDefs.h>

// The version of an application or of the system it was built for, as the
// 'APPV' resource "BEOS:APP_VERSION" holds it: first the application's
// record, then the system's, 340 bytes each, little-endian.
struct version_info {
	uint32 major;
	uint32 middle;
	uint32 minor;
	uint32 variety;
	uint32 internal;
	char short_info[64];
	char long_info[256];
};

enum version_kind { B_APP_VERSION_KIND = 0, B_SYSTEM_VERSION_KIND = 1 };

// Values of version_info::variety.
enum {
	B_DEVELOPMENT_VERSION = 0,
	B_ALPHA_VERSION,
	B_BETA_VERSION,
	B_GAMMA_VERSION,
	B_GOLDEN_MASTER_VERSION,
	B_FINAL_VERSION
};

class BFile;
class BResources;

// The application information that an executable carries in its resources:
// signature, launch flags and version. Everything is read when the object is
// set, so the file may be closed afterwards.
class BAppFileInfo {
public:
	BAppFileInfo();
	explicit BAppFileInfo(BFile* file);
	virtual ~BAppFileInfo();

	BAppFileInfo(const BAppFileInfo&) = delete;
	BAppFileInfo& operator=(const BAppFileInfo&) = delete;

	// B_BAD_VALUE without a file; the file's own status when it is not open.
	status_t SetTo(BFile* file);
	void Unset();
	status_t InitCheck() const;

	// signature holds at least B_MIME_TYPE_LENGTH bytes.
	status_t GetSignature(char* signature) const;
	status_t GetAppFlags(uint32* flags) const;
	// The record of that kind; info is written only on success. The
	// resources' status for a file without them, B_NAME_NOT_FOUND for one
	// without a version, B_BAD_DATA for a version too short to hold it.
	status_t GetVersionInfo(version_info* info, version_kind kind) const;

private:
	// The resource data, or null with the reason in status.
	const void* _Load(type_code type, const char* name, size_t* size, status_t* status) const;

	BResources* fResources;
	status_t fInitStatus;
};

#endif
