#ifndef _TRANSLATION_DEFS_H
#define _TRANSLATION_DEFS_H

#include <SupportDefs.h>

typedef unsigned long translator_id;

// A translator's answer to what it makes of some data, or can make.
struct translator_info {
	type_code type;
	translator_id translator;
	type_code group;
	float quality;
	float capability;
	char name[251];
	char MIME[251];
};

#endif
