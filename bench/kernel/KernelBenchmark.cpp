// The kernel kit's waiting primitives against what the C++ library offers
// for the same job, measured in the same run: each case has a "platform"
// and a "baseline" form, and the ratio of their times is printed at the end.

#include <stdio.h>
#include <string.h>

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <semaphore>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include <Locker.h>
#include <OS.h>

namespace {

void
LockUncontendedPlatform(benchmark::State& state)
{
	BLocker locker("bench");
	for (auto _ : state) {
		locker.Lock();
		locker.Unlock();
	}
}


void
LockUncontendedBaseline(benchmark::State& state)
{
	std::recursive_mutex mutex;
	for (auto _ : state) {
		mutex.lock();
		mutex.unlock();
	}
}


void
SemaphoreUncontendedPlatform(benchmark::State& state)
{
	sem_id sem = create_sem(1, "bench");
	for (auto _ : state) {
		acquire_sem(sem);
		release_sem(sem);
	}
	delete_sem(sem);
}


void
SemaphoreUncontendedBaseline(benchmark::State& state)
{
	std::counting_semaphore<> sem(1);
	for (auto _ : state) {
		sem.acquire();
		sem.release();
	}
}


void
PingPongPlatform(benchmark::State& state)
{
	sem_id ping = create_sem(0, "ping");
	sem_id pong = create_sem(0, "pong");
	std::thread partner([&] {
		while (acquire_sem(ping) == B_OK)
			release_sem(pong);
	});
	for (auto _ : state) {
		release_sem(ping);
		acquire_sem(pong);
	}
	delete_sem(ping);
	partner.join();
	delete_sem(pong);
}


void
PingPongBaseline(benchmark::State& state)
{
	std::mutex lock;
	std::condition_variable changed;
	int turn = 0;
	bool quit = false;
	std::thread partner([&] {
		std::unique_lock locked(lock);
		while (true) {
			changed.wait(locked, [&] { return turn == 1 || quit; });
			if (quit)
				return;
			turn = 0;
			changed.notify_all();
		}
	});
	for (auto _ : state) {
		std::unique_lock locked(lock);
		turn = 1;
		changed.notify_all();
		changed.wait(locked, [&] { return turn == 0; });
	}
	{
		std::lock_guard locked(lock);
		quit = true;
	}
	changed.notify_all();
	partner.join();
}


void
PortRoundTripPlatform(benchmark::State& state)
{
	port_id port = create_port(16, "bench");
	char message[64] = {};
	char buffer[64];
	int32 code;
	for (auto _ : state) {
		write_port(port, 'data', message, sizeof(message));
		read_port(port, &code, buffer, sizeof(buffer));
	}
	delete_port(port);
}


void
PortRoundTripBaseline(benchmark::State& state)
{
	std::mutex lock;
	std::deque<std::pair<int32, std::vector<char>>> queue;
	char message[64] = {};
	char buffer[64];
	for (auto _ : state) {
		{
			std::lock_guard locked(lock);
			queue.emplace_back('data', std::vector<char>(message, message + sizeof(message)));
		}
		std::lock_guard locked(lock);
		std::vector<char> data = std::move(queue.front().second);
		queue.pop_front();
		memcpy(buffer, data.data(), data.size());
		benchmark::DoNotOptimize(buffer);
	}
}


// Prints the usual table, then platform time / baseline time per case.
class RatioReporter : public benchmark::ConsoleReporter {
public:
	void ReportRuns(const std::vector<Run>& runs) override
	{
		ConsoleReporter::ReportRuns(runs);
		for (const Run& run : runs) {
			std::string name = run.run_name.function_name;
			size_t slash = name.rfind('/');
			if (slash == std::string::npos || run.iterations == 0)
				continue;
			fTimes[name.substr(0, slash)][name.substr(slash + 1)] = run.GetAdjustedRealTime();
		}
	}

	void Finalize() override
	{
		ConsoleReporter::Finalize();
		printf("\n%-28s %10s\n", "case", "platform / baseline");
		for (const auto& [name, times] : fTimes) {
			auto platform = times.find("platform");
			auto baseline = times.find("baseline");
			if (platform == times.end() || baseline == times.end() || baseline->second <= 0)
				continue;
			printf("%-28s %10.2f\n", name.c_str(), platform->second / baseline->second);
		}
	}

private:
	std::map<std::string, std::map<std::string, double>> fTimes;
};

}


BENCHMARK(LockUncontendedPlatform)->Name("LockUncontended/platform");
BENCHMARK(LockUncontendedBaseline)->Name("LockUncontended/baseline");
BENCHMARK(SemaphoreUncontendedPlatform)->Name("SemaphoreUncontended/platform");
BENCHMARK(SemaphoreUncontendedBaseline)->Name("SemaphoreUncontended/baseline");
BENCHMARK(PingPongPlatform)->Name("PingPong/platform")->UseRealTime();
BENCHMARK(PingPongBaseline)->Name("PingPong/baseline")->UseRealTime();
BENCHMARK(PortRoundTripPlatform)->Name("PortRoundTrip/platform");
BENCHMARK(PortRoundTripBaseline)->Name("PortRoundTrip/baseline");


int
main(int argc, char** argv)
{
	benchmark::Initialize(&argc, argv);
	RatioReporter reporter;
	benchmark::RunSpecifiedBenchmarks(&reporter);
	benchmark::Shutdown();
	return 0;
}
