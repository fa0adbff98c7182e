// The kernel kit's waiting primitives against the least the same job takes,
// subject and baseline timed alternately in one loop; each case prints the
// ratio of their times as "ratio".

#include <stdio.h>
#include <string.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "common/Interleaved.h"

#include <Locker.h>
#include <OS.h>

namespace {

// The least a counting semaphore must do: an atomic count, and a wait and
// a wake-up only when a taker finds none left. The C++ library's own makes
// a futex call on every release here, which is no floor to measure against.
class AtomicSemaphore {
public:
	explicit AtomicSemaphore(int count)
		: fCount(count)
	{
	}

	void Acquire()
	{
		if (fCount.fetch_sub(1, std::memory_order_acquire) > 0)
			return;
		std::unique_lock locked(fLock);
		fChanged.wait(locked, [this] { return fWakeups > 0; });
		fWakeups--;
	}

	void Release()
	{
		if (fCount.fetch_add(1, std::memory_order_release) >= 0)
			return;
		{
			std::lock_guard locked(fLock);
			fWakeups++;
		}
		fChanged.notify_one();
	}

private:
	std::atomic<int> fCount;
	std::mutex fLock;
	std::condition_variable fChanged;
	int fWakeups = 0;
};


void
LockUncontended(benchmark::State& state)
{
	BLocker locker("bench");
	std::recursive_mutex mutex;
	RunInterleaved(
		state,
		[&] {
			locker.Lock();
			locker.Unlock();
		},
		[&] {
			mutex.lock();
			mutex.unlock();
		});
}


void
SemaphoreUncontended(benchmark::State& state)
{
	sem_id sem = create_sem(1, "bench");
	AtomicSemaphore floor(1);
	RunInterleaved(
		state,
		[&] {
			acquire_sem(sem);
			release_sem(sem);
		},
		[&] {
			floor.Acquire();
			floor.Release();
		});
	delete_sem(sem);
}


// A hand-over to another thread and back: the platform's semaphores against
// the same pair of floor semaphores, each pair with a partner thread of its
// own.
void
PingPong(benchmark::State& state)
{
	sem_id ping = create_sem(0, "ping");
	sem_id pong = create_sem(0, "pong");
	std::thread partner([&] {
		while (acquire_sem(ping) == B_OK)
			release_sem(pong);
	});
	AtomicSemaphore floorPing(0);
	AtomicSemaphore floorPong(0);
	std::atomic<bool> quit(false);
	std::thread floorPartner([&] {
		while (true) {
			floorPing.Acquire();
			if (quit)
				return;
			floorPong.Release();
		}
	});
	RunInterleaved(
		state,
		[&] {
			release_sem(ping);
			acquire_sem(pong);
		},
		[&] {
			floorPing.Release();
			floorPong.Acquire();
		},
		16);
	delete_sem(ping);
	partner.join();
	delete_sem(pong);
	quit = true;
	floorPing.Release();
	floorPartner.join();
}


// A 64-byte message written to a port and read back, against the same
// bytes through a mutex-guarded queue of fixed slots: a copy in and a copy
// out, no allocation, as the port does.
void
PortRoundTrip(benchmark::State& state)
{
	port_id port = create_port(16, "bench");
	char message[64] = {};
	char buffer[64];
	int32 code;
	std::mutex lock;
	struct Slot {
		int32 code;
		char data[64];
	};
	std::vector<Slot> slots(16);
	size_t head = 0;
	size_t tail = 0;
	RunInterleaved(
		state,
		[&] {
			write_port(port, 'data', message, sizeof(message));
			read_port(port, &code, buffer, sizeof(buffer));
		},
		[&] {
			{
				std::lock_guard locked(lock);
				Slot& slot = slots[tail++ % slots.size()];
				slot.code = 'data';
				memcpy(slot.data, message, sizeof(message));
			}
			std::lock_guard locked(lock);
			Slot& slot = slots[head++ % slots.size()];
			code = slot.code;
			memcpy(buffer, slot.data, sizeof(buffer));
			benchmark::DoNotOptimize(buffer);
		});
	delete_port(port);
}

} // namespace


BENCHMARK(LockUncontended)->UseManualTime();
BENCHMARK(SemaphoreUncontended)->UseManualTime();
BENCHMARK(PingPong)->UseManualTime();
BENCHMARK(PortRoundTrip)->UseManualTime();

BENCHMARK_MAIN();
