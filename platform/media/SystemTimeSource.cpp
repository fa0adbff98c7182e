/*
 * Runs a time source whose performance time starts out equal to system_time(), accepting start,
 * stop and seek requests without doing anything further for them.
 */
#include "SystemTimeSource.h"


namespace BPrivate {

SystemTimeSource::SystemTimeSource()
	: BMediaNode("System clock"),
	  BTimeSource(),
	  BMediaEventLooper()
{
	bigtime_t now = system_time();
	// The same instant on both sides at a rate of 1 makes performance time and real time agree.
	PublishTime(now, now, 1.0f);
}


SystemTimeSource::~SystemTimeSource()
{
	// Ends the control thread while the object is still whole, since that thread calls its virtual
	// methods.
	Quit();
}


BMediaAddOn*
SystemTimeSource::AddOn(int32* internalID) const
{
	if (internalID != nullptr)
		*internalID = 0;
	return nullptr;
}


status_t
SystemTimeSource::TimeSourceOp(const time_source_op_info& op, void*)
{
	// The base moves the mapping; the kernel's clock needs nothing more.
	switch (op.op) {
		case B_TIMESOURCE_START:
		case B_TIMESOURCE_STOP:
		case B_TIMESOURCE_STOP_IMMEDIATELY:
		case B_TIMESOURCE_SEEK:
			return B_OK;
	}
	return B_BAD_VALUE;
}


void
SystemTimeSource::HandleEvent(const media_timed_event*, bigtime_t, bool)
{
}


status_t
SystemTimeSource::HandleMessage(int32 message, const void* data, size_t size)
{
	return BTimeSource::HandleMessage(message, data, size);
}


void
SystemTimeSource::SetRunMode(run_mode mode)
{
	BTimeSource::SetRunMode(mode);
}

} // namespace BPrivate
