/*
 * Sets FFmpeg's log level to fatal through call_once, whichever thread comes first.
 */
#include "CodecLibrary.h"

#include <mutex>

extern "C" {
#include <libavutil/log.h>
}


void
QuietLibraryLog()
{
	static std::once_flag sQuiet;
	std::call_once(sQuiet, [] { av_log_set_level(AV_LOG_FATAL); });
}
