#ifndef _TIME_SOURCE_H
#define _TIME_SOURCE_H

#include <mutex>

#include <MediaNode.h>

// A node that maps real time (the kernel's system_time()) to performance
// time: performance = anchor + (real - real anchor) * drift while running,
// frozen at the anchor while stopped. Every node that is started is
// started in the performance time of its time source.
//
// The roster starts, stops and seeks a time source through its control
// thread (TimeSourceOp()); the mapping may be read from any thread.
class BTimeSource : public virtual BMediaNode {
public:
	~BTimeSource() override;

	status_t SnoozeUntil(
		bigtime_t performanceTime, bigtime_t withLatency = 0, bool retrySignals = false);
	bigtime_t Now();
	bigtime_t PerformanceTimeFor(bigtime_t realTime);
	// The real time at which to act so that withLatency later it is
	// performanceTime; B_INFINITE_TIMEOUT while stopped.
	bigtime_t RealTimeFor(bigtime_t performanceTime, bigtime_t withLatency);
	bool IsRunning();
	status_t GetTime(bigtime_t* performanceTime, bigtime_t* realTime, float* drift);
	status_t GetStartLatency(bigtime_t* outLatency);

	static bigtime_t RealTime();

protected:
	enum time_source_op {
		B_TIMESOURCE_START = 1,
		B_TIMESOURCE_STOP,
		B_TIMESOURCE_STOP_IMMEDIATELY,
		B_TIMESOURCE_SEEK
	};

	struct time_source_op_info {
		time_source_op op;
		int32 _reserved1;
		bigtime_t real_time;
		bigtime_t performance_time;
		int32 _reserved2[6];
	};

	BTimeSource();

	// Carries out a start, stop or seek; the base publishes the new
	// running state when this returns B_OK.
	virtual status_t TimeSourceOp(const time_source_op_info& op, void* _reserved) = 0;
	void PublishTime(bigtime_t performanceTime, bigtime_t realTime, float drift);
	void BroadcastTimeWarp(bigtime_t atRealTime, bigtime_t newPerformanceTime);
	void SendRunMode(run_mode mode);
	void SetRunMode(run_mode mode) override;
	status_t HandleMessage(int32 message, const void* data, size_t size) override;

private:
	friend class BPrivate::NodeDispatcher;

	status_t _Operate(const time_source_op_info& op);

	mutable std::mutex fTimeLock;
	bigtime_t fPerformanceAnchor;
	bigtime_t fRealAnchor;
	float fDrift;
	bool fRunning;
};

#endif
