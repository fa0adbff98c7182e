#ifndef _PARAMETER_WEB_PRIVATE_H
#define _PARAMETER_WEB_PRIVATE_H

#include <MediaDefs.h>

namespace BPrivate {

// BParameter::GetValue() and SetValue() ask the parameter's node; the media
// roster installs the calls that do so when it starts.
typedef status_t (*parameter_get_hook)(
	const media_node& node, int32 id, void* buffer, size_t* ioSize, bigtime_t* _when);
typedef status_t (*parameter_set_hook)(
	const media_node& node, int32 id, const void* buffer, size_t size, bigtime_t when);

void SetParameterValueHooks(parameter_get_hook get, parameter_set_hook set);

} // namespace BPrivate

#endif
