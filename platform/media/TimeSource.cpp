/*
 * Converts between real time and performance time along a straight line: a pair of anchors that
 * name the same moment, and a drift for the slope. PublishTime and _Operate move the line, the
 * conversions read it, and fTimeLock keeps the anchors, drift and running flag consistent. Time
 * warps and run modes are posted to the ports of the nodes that follow this source.
 */
#include <TimeSource.h>

#include "MediaServer.h"
#include "NodeDispatcher.h"
#include "NodeProtocol.h"


BTimeSource::BTimeSource()
	: BMediaNode("called by BTimeSource"),
	  fPerformanceAnchor(0),
	  fRealAnchor(0),
	  fDrift(1.0f),
	  fRunning(false)
{
	AddNodeKind(B_TIME_SOURCE);
}


BTimeSource::~BTimeSource()
{
}


status_t
BTimeSource::SnoozeUntil(bigtime_t performanceTime, bigtime_t withLatency, bool)
{
	bigtime_t realTime = RealTimeFor(performanceTime, withLatency);
	// RealTimeFor answers B_INFINITE_TIMEOUT for a stopped source; sleeping until then would not
	// end.
	if (realTime == B_INFINITE_TIMEOUT)
		return B_MEDIA_TIME_SOURCE_STOPPED;
	return snooze_until(realTime, B_SYSTEM_TIMEBASE);
}


bigtime_t
BTimeSource::Now()
{
	return PerformanceTimeFor(RealTime());
}


bigtime_t
BTimeSource::PerformanceTimeFor(bigtime_t realTime)
{
	std::lock_guard<std::mutex> locker(fTimeLock);
	// A stopped clock stands still at its anchor, whatever the real time.
	if (!fRunning)
		return fPerformanceAnchor;
	// With anchors 1000 (performance) and 5000 (real) and drift 2.0, real time 5100 gives 1000 +
	// 100 * 2 = 1200.
	return fPerformanceAnchor
		+ static_cast<bigtime_t>(static_cast<double>(realTime - fRealAnchor) * fDrift);
}


bigtime_t
BTimeSource::RealTimeFor(bigtime_t performanceTime, bigtime_t withLatency)
{
	std::lock_guard<std::mutex> locker(fTimeLock);
	if (!fRunning)
		return B_INFINITE_TIMEOUT;
	bigtime_t delta = performanceTime - fPerformanceAnchor;
	// The inverse mapping: performance time 1200 in the same example is 200 / 2 = 100 past the
	// real anchor, so 5100 less the latency. A drift of 1 skips the detour through double.
	if (fDrift != 1.0f)
		delta = static_cast<bigtime_t>(static_cast<double>(delta) / fDrift);
	return fRealAnchor + delta - withLatency;
}


bool
BTimeSource::IsRunning()
{
	std::lock_guard<std::mutex> locker(fTimeLock);
	return fRunning;
}


status_t
BTimeSource::GetTime(bigtime_t* performanceTime, bigtime_t* realTime, float* drift)
{
	if (performanceTime == nullptr || realTime == nullptr || drift == nullptr)
		return B_BAD_VALUE;
	bigtime_t now = RealTime();
	*performanceTime = PerformanceTimeFor(now);
	*realTime = now;
	// Locked only now, because PerformanceTimeFor takes this non-recursive mutex itself.
	std::lock_guard<std::mutex> locker(fTimeLock);
	*drift = fDrift;
	return B_OK;
}


status_t
BTimeSource::GetStartLatency(bigtime_t* outLatency)
{
	if (outLatency == nullptr)
		return B_BAD_VALUE;
	*outLatency = 0;
	return B_OK;
}


bigtime_t
BTimeSource::RealTime()
{
	return system_time();
}


void
BTimeSource::PublishTime(bigtime_t performanceTime, bigtime_t realTime, float drift)
{
	std::lock_guard<std::mutex> locker(fTimeLock);
	fPerformanceAnchor = performanceTime;
	fRealAnchor = realTime;
	// RealTimeFor divides by the drift, so zero, negative and NaN values become 1.
	fDrift = drift > 0 ? drift : 1.0f;
	// Publishing a mapping is what a running time source does.
	fRunning = true;
}


void
BTimeSource::BroadcastTimeWarp(bigtime_t atRealTime, bigtime_t newPerformanceTime)
{
	for (const BPrivate::MediaServer::NodeEntry& entry : BPrivate::MediaServer::Default().Nodes()) {
		if (entry.node == this || entry.node->TimeSource() != this)
			continue;
		BPrivate::TimeRequest request = {};
		request.first = atRealTime;
		request.second = newPerformanceTime;
		BPrivate::MediaServer::Default().Post(
			entry.port, BPrivate::kNodeTimeWarp, &request, sizeof(request));
	}
}


void
BTimeSource::SendRunMode(run_mode mode)
{
	for (const BPrivate::MediaServer::NodeEntry& entry : BPrivate::MediaServer::Default().Nodes()) {
		if (entry.node == this || entry.node->TimeSource() != this)
			continue;
		BPrivate::RunModeRequest request = {};
		request.mode = mode;
		BPrivate::MediaServer::Default().Post(
			entry.port, BPrivate::kNodeSetRunMode, &request, sizeof(request));
	}
}


void
BTimeSource::SetRunMode(run_mode mode)
{
	BMediaNode::SetRunMode(mode);
}


status_t
BTimeSource::HandleMessage(int32 message, const void* data, size_t size)
{
	status_t status = BPrivate::NodeDispatcher::HandleTimeSource(this, message, data, size);
	// Whatever the time source dispatcher does not finish with B_OK goes on to the plain node
	// handling.
	if (status == B_OK)
		return B_OK;
	return BMediaNode::HandleMessage(message, data, size);
}


status_t
BTimeSource::_Operate(const time_source_op_info& op)
{
	// The hook runs before the lock is taken, so it may call PublishTime or Now without a
	// deadlock. If it fails, the mapping stays as it was.
	status_t status = TimeSourceOp(op, nullptr);
	if (status != B_OK)
		return status;
	std::lock_guard<std::mutex> locker(fTimeLock);
	// The performance time at op.real_time under the present mapping, worked out here because
	// PerformanceTimeFor would lock again.
	bigtime_t current = fPerformanceAnchor;
	if (fRunning) {
		current += static_cast<bigtime_t>(static_cast<double>(op.real_time - fRealAnchor) * fDrift);
	}
	switch (op.op) {
		case B_TIMESOURCE_START:
			// Starting resumes from the performance time the last stop or seek left. A source
			// already running, perhaps through PublishTime in the hook, keeps its mapping.
			if (!fRunning) {
				fRealAnchor = op.real_time;
				fRunning = true;
			}
			break;
		case B_TIMESOURCE_STOP:
		case B_TIMESOURCE_STOP_IMMEDIATELY:
			// Freezes the clock where it stands: anchors 1000 and 5000 with drift 1, stopped at
			// 5300, leave 1300.
			fPerformanceAnchor = current;
			fRealAnchor = op.real_time;
			fRunning = false;
			break;
		// A seek leaves fRunning alone, so a stopped source stays stopped at the new time.
		case B_TIMESOURCE_SEEK:
			fPerformanceAnchor = op.performance_time;
			fRealAnchor = op.real_time;
			break;
	}
	return B_OK;
}
