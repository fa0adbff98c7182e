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

#endif
