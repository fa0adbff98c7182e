#ifndef _ERRNO_STATUS_H
#define _ERRNO_STATUS_H

#include <SupportDefs.h>

namespace BPrivate {

// The platform status that stands for a C library errno value.
status_t StatusForErrno(int error);

}

#endif
