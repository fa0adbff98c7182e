// One modify notice, from a window's move to the return of a
// DirectConnected that does nothing, against a bare round trip between two
// threads over semaphores: the least a notice on another thread can cost.

#include <benchmark/benchmark.h>

#include <DirectWindow.h>
#include <OS.h>

#include "ServerTesting.h"
#include "common/Interleaved.h"


namespace {

class IdleDirectWindow : public BDirectWindow {
public:
	IdleDirectWindow()
		: BDirectWindow(BRect(100, 100, 419, 339), "Bench", B_TITLED_WINDOW, 0)
	{
	}

	void DirectConnected(direct_buffer_info*) override { }
};


struct PingPong {
	sem_id ping;
	sem_id pong;
};


int32
Ponger(void* data)
{
	PingPong* pair = (PingPong*)data;
	while (acquire_sem(pair->ping) == B_OK)
		release_sem(pair->pong);
	return 0;
}


void
DirectModifyAgainstSemaphoreRoundTrip(benchmark::State& state)
{
	if (ServerTesting::Start("1024x768x32") != B_OK) {
		state.SkipWithError("no window server");
		return;
	}
	IdleDirectWindow* window = new IdleDirectWindow;
	window->Show();
	PingPong pair { create_sem(0, "ping"), create_sem(0, "pong") };
	thread_id thread = spawn_thread(&Ponger, "ponger", B_DISPLAY_PRIORITY, &pair);
	resume_thread(thread);

	float x = 100;
	RunInterleaved(
		state,
		[&] {
			x = x == 100 ? 104 : 100;
			window->MoveTo(x, 100);
		},
		[&] {
			release_sem(pair.ping);
			acquire_sem(pair.pong);
		},
		16);

	delete_sem(pair.ping);
	status_t result;
	wait_for_thread(thread, &result);
	delete_sem(pair.pong);
	if (window->Lock())
		window->Quit();
	ServerTesting::Stop();
}
BENCHMARK(DirectModifyAgainstSemaphoreRoundTrip)->UseManualTime();

} // namespace
