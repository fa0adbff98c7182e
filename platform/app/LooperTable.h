#ifndef VIX2_APP_LOOPER_TABLE_H
#define VIX2_APP_LOOPER_TABLE_H

#include <memory>

#include <OS.h>

class BLooper;

namespace BPrivate {

class LooperState;

// Every living looper, found by its address or by its port. A pointer that
// is not in the table is never dereferenced.
class LooperTable {
public:
	static void Add(const std::shared_ptr<LooperState>& state);
	static void Remove(const LooperState* state);

	static std::shared_ptr<LooperState> Find(const BLooper* looper);
	static std::shared_ptr<LooperState> FindPort(port_id port);
	static BLooper* LooperForThread(thread_id thread);
};

}

#endif
