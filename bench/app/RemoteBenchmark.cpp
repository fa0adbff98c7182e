// A synchronous request and its reply between two programs, against the same
// request and reply between two threads of one program. Each iteration
// sends the same message both ways, one after the other, so that the two
// are timed under the same load; the ratio of the sums is printed.
//
// The benchmark starts a copy of itself as the answering program, with a
// runtime folder of its own.

#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

#include <Application.h>
#include <Looper.h>
#include <Message.h>
#include <Messenger.h>
#include <Roster.h>


extern char** environ;


namespace {

const char* const kEchoSignature = "application/x-vnd.vix2-bench-echo";
const char* const kEchoOption = "--echo-peer";

typedef std::chrono::steady_clock Clock;

// Of the last run, the one with the most iterations.
double gRatio = 0;


// Answers every message with a copy of itself, in either program.
class EchoApp : public BApplication {
public:
	EchoApp()
		: BApplication(kEchoSignature)
	{
	}

	void ReadyToRun() override
	{
		printf("ready\n");
		fflush(stdout);
	}

	void MessageReceived(BMessage* message) override
	{
		if (message->what == 'ping') {
			BMessage reply(*message);
			reply.what = 'pong';
			message->SendReply(&reply);
		} else
			BApplication::MessageReceived(message);
	}
};


class EchoLooper : public BLooper {
public:
	EchoLooper()
		: BLooper("echo")
	{
	}

	void MessageReceived(BMessage* message) override
	{
		if (message->what == 'ping') {
			BMessage reply(*message);
			reply.what = 'pong';
			message->SendReply(&reply);
		} else
			BLooper::MessageReceived(message);
	}
};


BMessage
Request()
{
	// What a scripting client sends: a get of a window's frame.
	BMessage request('ping');
	request.AddSpecifier("Frame");
	request.AddSpecifier("Window", int32(0));
	request.AddRect("data", BRect(85, 104, 724, 583));
	return request;
}


double
Seconds(Clock::duration duration)
{
	return std::chrono::duration<double>(duration).count();
}


void
RemoteAgainstLocalRoundTrip(benchmark::State& state)
{
	BMessenger remote(kEchoSignature);
	EchoLooper* looper = new EchoLooper;
	looper->Run();
	BMessenger local(looper);
	BMessage request = Request();
	BMessage reply;
	if (remote.SendMessage(&request, &reply) != B_OK) {
		state.SkipWithError("the answering program cannot be reached");
		looper->Lock();
		looper->Quit();
		return;
	}

	double remoteTime = 0;
	double localTime = 0;
	for (auto _ : state) {
		Clock::time_point start = Clock::now();
		remote.SendMessage(&request, &reply);
		Clock::time_point middle = Clock::now();
		local.SendMessage(&request, &reply);
		Clock::time_point end = Clock::now();
		remoteTime += Seconds(middle - start);
		localTime += Seconds(end - middle);
		state.SetIterationTime(Seconds(middle - start));
	}
	state.counters["ratio_vs_local"] = localTime > 0 ? remoteTime / localTime : 0;
	gRatio = localTime > 0 ? remoteTime / localTime : 0;
	looper->Lock();
	looper->Quit();
}
BENCHMARK(RemoteAgainstLocalRoundTrip)->UseManualTime();


int
RunEchoPeer()
{
	EchoApp application;
	if (application.InitCheck() != B_OK)
		return 1;
	application.Run();
	return 0;
}


// Starts the answering program and waits until it runs.
pid_t
StartEchoPeer(const char* self, FILE** output)
{
	int pipeEnds[2];
	if (pipe(pipeEnds) != 0)
		return -1;
	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
	posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
	char* arguments[] = { const_cast<char*>(self), const_cast<char*>(kEchoOption), nullptr };
	pid_t peer = -1;
	int result = posix_spawn(&peer, self, &actions, nullptr, arguments, environ);
	posix_spawn_file_actions_destroy(&actions);
	close(pipeEnds[1]);
	if (result != 0) {
		close(pipeEnds[0]);
		return -1;
	}
	*output = fdopen(pipeEnds[0], "r");
	char line[64];
	if (fgets(line, sizeof(line), *output) == nullptr || strcmp(line, "ready\n") != 0) {
		kill(peer, SIGKILL);
		waitpid(peer, nullptr, 0);
		return -1;
	}
	return peer;
}

}


int
main(int argc, char** argv)
{
	if (argc > 1 && strcmp(argv[1], kEchoOption) == 0)
		return RunEchoPeer();

	char folder[] = "/tmp/vix2-bench-XXXXXX";
	if (mkdtemp(folder) == nullptr)
		return 1;
	setenv("XDG_RUNTIME_DIR", folder, 1);
	FILE* output = nullptr;
	pid_t peer = StartEchoPeer("/proc/self/exe", &output);
	if (peer < 0) {
		fprintf(stderr, "the answering program did not start\n");
		return 1;
	}

	benchmark::Initialize(&argc, argv);
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	printf("ratio cross-process round trip / in-process round trip: %.2f\n", gRatio);

	BMessage reply;
	BMessenger(kEchoSignature).SendMessage(B_QUIT_REQUESTED, &reply);
	waitpid(peer, nullptr, 0);
	fclose(output);
	std::error_code ignored;
	std::filesystem::remove_all(folder, ignored);
	return 0;
}
