#ifndef VIX2_TESTS_PARAMETER_WATCHER_H
#define VIX2_TESTS_PARAMETER_WATCHER_H

#include <mutex>
#include <utility>
#include <vector>

#include <Looper.h>
#include <OS.h>

// Parameter values and web changes a node announces, for a test to watch
// through the media roster.
class ParameterWatcher : public BLooper {
public:
	ParameterWatcher();
	~ParameterWatcher() override;

	void MessageReceived(BMessage* message) override;

	// The last value announced for `parameter`, waiting up to `timeout`
	// for one to come.
	bool WaitForValue(int32 parameter, std::vector<uint8>* outValue, bigtime_t timeout = 5000000);
	// Every value announced for `parameter` so far, as floats.
	std::vector<float> FloatsOf(int32 parameter);
	// Forgets the values announced so far.
	void Forget();

	// Released once for each value and each web change.
	sem_id fValues;
	sem_id fWebs;

private:
	std::mutex fLock;
	std::vector<std::pair<int32, std::vector<uint8>>> fLast;
};

#endif
