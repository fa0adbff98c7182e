#ifndef _APP_RESOURCES_H
#define _APP_RESOURCES_H

#include <SupportDefs.h>

class BResources;

namespace BPrivate {

// The running program's own resources, read from /proc/self/exe the first
// time any thread asks and kept for the rest of the run. Null when the
// program has none or they cannot be read; status, when given, says why.
// The object is shared: callers only look resources up and never delete it.
BResources* AppResources(status_t* status = nullptr);

}

#endif
