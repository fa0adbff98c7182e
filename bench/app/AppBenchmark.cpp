// Each benchmark times its subject and its baseline alternately in one
// loop and prints the ratio of the two, since absolute times drift on
// shared machines.
//
//   Looper round trip: a message sent to a looper, whose thread answers it,
//   against a bare kernel port round trip between two threads.
//   Flatten + Unflatten of a small message against a memcpy of as many
//   bytes.

#include <string.h>

#include <vector>

#include <benchmark/benchmark.h>

#include "common/Interleaved.h"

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


// The message goes to the looper's thread and the reply comes back: two
// hand-overs between threads, as in the port baseline, which runs its own
// echo thread alongside.
void
LooperRoundTrip(benchmark::State& state)
{
	EchoLooper* echo = new EchoLooper;
	echo->Run();
	BMessenger messenger(echo);
	BMessage ping('ping');
	BMessage reply;

	port_id ports[2] = { create_port(16, "to echo"), create_port(16, "from echo") };
	thread_id thread = spawn_thread(PortEcho, "port echo", B_NORMAL_PRIORITY, ports);
	resume_thread(thread);
	int32 code;
	char buffer[16];

	RunInterleaved(
		state, [&] { messenger.SendMessage(&ping, &reply); },
		[&] {
			write_port(ports[0], 'ping', buffer, 0);
			read_port(ports[1], &code, buffer, sizeof(buffer));
		},
		16);

	delete_port(ports[0]);
	status_t result;
	wait_for_thread(thread, &result);
	delete_port(ports[1]);
	echo->Lock();
	echo->Quit();
}
BENCHMARK(LooperRoundTrip)->UseManualTime();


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


// Flattening a small message and reading it back, against copying its
// flattened bytes there and back.
void
FlattenUnflatten(benchmark::State& state)
{
	BMessage message = SmallMessage();
	std::vector<char> buffer(message.FlattenedSize());
	std::vector<char> source(buffer.size(), 'x');
	std::vector<char> target(buffer.size());
	BMessage copy;
	RunInterleaved(
		state,
		[&] {
			message.Flatten(buffer.data(), buffer.size());
			copy.Unflatten(buffer.data(), buffer.size());
			benchmark::DoNotOptimize(copy);
		},
		[&] {
			memcpy(buffer.data(), source.data(), buffer.size());
			memcpy(target.data(), buffer.data(), buffer.size());
			benchmark::DoNotOptimize(target.data());
			benchmark::ClobberMemory();
		});
}
BENCHMARK(FlattenUnflatten)->UseManualTime();

} // namespace


BENCHMARK_MAIN();
