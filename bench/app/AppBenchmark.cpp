// Each benchmark runs next to its baseline in the same process; the ratio
// of the two is printed at the end, since absolute times drift on shared
// machines.
//
//   Looper round trip: a message sent to a looper, whose thread answers it,
//   against a bare kernel port round trip between two threads.
//   Flatten + Unflatten of a small message against a memcpy of as many
//   bytes.

#include <string.h>

#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include <Looper.h>
#include <Message.h>
#include <Messenger.h>
#include <OS.h>


namespace {

// Answers every 'ping'.
class EchoLooper : public BLooper {
public:
	EchoLooper()
		: BLooper("echo")
	{
	}

	void MessageReceived(BMessage* message) override
	{
		if (message->what == 'ping')
			message->SendReply('pong');
	}
};


// The message goes to the looper's thread and the reply comes back: two
// hand-overs between threads, as in the port baseline.
void
BM_LooperRoundTrip(benchmark::State& state)
{
	EchoLooper* echo = new EchoLooper;
	echo->Run();
	BMessenger messenger(echo);
	BMessage ping('ping');
	BMessage reply;
	for (auto _ : state)
		messenger.SendMessage(&ping, &reply);
	echo->Lock();
	echo->Quit();
}
BENCHMARK(BM_LooperRoundTrip)->UseRealTime();


int32
PortEcho(void* data)
{
	port_id* ports = static_cast<port_id*>(data);
	int32 code;
	char buffer[16];
	while (read_port(ports[0], &code, buffer, sizeof(buffer)) >= 0) {
		if (write_port(ports[1], code, buffer, 0) != B_OK)
			break;
	}
	return 0;
}


void
BM_PortRoundTrip(benchmark::State& state)
{
	port_id ports[2] = { create_port(16, "to echo"), create_port(16, "from echo") };
	thread_id thread = spawn_thread(PortEcho, "port echo", B_NORMAL_PRIORITY, ports);
	resume_thread(thread);
	int32 code;
	char buffer[16];
	for (auto _ : state) {
		write_port(ports[0], 'ping', buffer, 0);
		read_port(ports[1], &code, buffer, sizeof(buffer));
	}
	delete_port(ports[0]);
	status_t result;
	wait_for_thread(thread, &result);
	delete_port(ports[1]);
}
BENCHMARK(BM_PortRoundTrip)->UseRealTime();


BMessage
SmallMessage()
{
	BMessage message('_wrs');
	message.AddInt32("width", 639);
	message.AddInt32("height", 479);
	message.AddString("source", "Test pattern");
	message.AddFloat("rate", 29.97f);
	return message;
}


void
BM_FlattenUnflatten(benchmark::State& state)
{
	BMessage message = SmallMessage();
	std::vector<char> buffer(message.FlattenedSize());
	BMessage copy;
	for (auto _ : state) {
		message.Flatten(buffer.data(), buffer.size());
		copy.Unflatten(buffer.data(), buffer.size());
		benchmark::DoNotOptimize(copy);
	}
	state.SetBytesProcessed(state.iterations() * buffer.size());
}
BENCHMARK(BM_FlattenUnflatten);


void
BM_MemcpySameBytes(benchmark::State& state)
{
	size_t size = SmallMessage().FlattenedSize();
	std::vector<char> source(size, 'x'), target(size);
	for (auto _ : state) {
		memcpy(target.data(), source.data(), size);
		benchmark::DoNotOptimize(target.data());
		benchmark::ClobberMemory();
	}
	state.SetBytesProcessed(state.iterations() * size);
}
BENCHMARK(BM_MemcpySameBytes);


// Collects the times per iteration so that the ratios can be printed once
// every benchmark has run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
	void ReportRuns(const std::vector<Run>& runs) override
	{
		ConsoleReporter::ReportRuns(runs);
		for (const Run& run : runs) {
			if (run.run_type == Run::RT_Iteration)
				fTimes[run.benchmark_name()] = run.GetAdjustedRealTime();
		}
	}

	void Finalize() override
	{
		ConsoleReporter::Finalize();
		_Ratio("looper round trip / port round trip", "BM_LooperRoundTrip/real_time",
			"BM_PortRoundTrip/real_time");
		_Ratio("flatten+unflatten / memcpy", "BM_FlattenUnflatten", "BM_MemcpySameBytes");
	}

private:
	void _Ratio(const char* label, const std::string& measured, const std::string& baseline)
	{
		auto value = fTimes.find(measured);
		auto base = fTimes.find(baseline);
		if (value == fTimes.end() || base == fTimes.end() || base->second <= 0)
			return;
		printf("ratio %s: %.2f\n", label, value->second / base->second);
	}

	std::map<std::string, double> fTimes;
};

}


int
main(int argc, char** argv)
{
	benchmark::Initialize(&argc, argv);
	RatioReporter reporter;
	benchmark::RunSpecifiedBenchmarks(&reporter);
	benchmark::Shutdown();
	return 0;
}
