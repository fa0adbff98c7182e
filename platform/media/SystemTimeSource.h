#ifndef _SYSTEM_TIME_SOURCE_H
#define _SYSTEM_TIME_SOURCE_H

#include <MediaEventLooper.h>
#include <TimeSource.h>

namespace BPrivate {

// The time source every node has unless told otherwise: performance time
// is the kernel's system_time(), running from the moment the server
// starts. Start and seek move its mapping as asked.
class SystemTimeSource : public BTimeSource, public BMediaEventLooper {
public:
	SystemTimeSource();
	~SystemTimeSource() override;

	BMediaAddOn* AddOn(int32* internalID) const override;

protected:
	status_t TimeSourceOp(const time_source_op_info& op, void* _reserved) override;
	void HandleEvent(
		const media_timed_event* event, bigtime_t lateness, bool realTimeEvent) override;
	status_t HandleMessage(int32 message, const void* data, size_t size) override;
	void SetRunMode(run_mode mode) override;
};

} // namespace BPrivate

#endif
