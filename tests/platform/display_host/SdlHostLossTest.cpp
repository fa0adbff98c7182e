// The SDL display on a virtual X server whose window goes away under it:
// closed by another client, its connection killed, the server ended. Each
// is an ordinary quit request, and from then on the display makes no SDL
// or X call, while damage keeps coming and the screen changes, until it is
// stopped.

#include <SDL.h>
#include <stdlib.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "HostDesktop.h"
#include "MemoryScreen.h"
#include "SdlCalls.h"
#include "SdlDisplay.h"
#include "VirtualDisplay.h"
#include "WaitUntil.h"


namespace {

const bigtime_t kTimeout = 10000000;


class QuitClient : public DisplayClient {
public:
	void DisplayEvent(const display_event&) override { }

	void DisplayQuitRequested() override { fQuitRequests++; }

	std::atomic<int32> fQuitRequests { 0 };
};


bool
OnThreadNamed(const char* name)
{
	thread_info info;
	return get_thread_info(find_thread(nullptr), &info) == B_OK && strcmp(info.name, name) == 0;
}


class SdlHostLossTest : public testing::Test {
protected:
	void SetUp() override
	{
		// SDL's video, once up, stays with the X server it found first.
		if (SDL_WasInit(SDL_INIT_VIDEO) != 0)
			GTEST_SKIP() << "one host-loss test per process (CTest runs each alone)";
		std::string server = VirtualDisplay::FindServer();
		if (server.empty() || VirtualDisplay::FindProgram("xdotool").empty())
			GTEST_SKIP() << "Xvfb or xdotool is not installed";
		fName = fDisplay.Start(server);
		ASSERT_FALSE(fName.empty());
		setenv("DISPLAY", fName.c_str(), 1);
		unsetenv("WAYLAND_DISPLAY");

		fSdl.SetScreen(fScreen.Buffer());
		ASSERT_EQ(B_OK, fSdl.Start(&fClient));
		ASSERT_EQ(B_OK, fSdl.WaitForFrame(1, kTimeout));
		fWindow = HostDesktop::FindMappedWindow(fName, "Vix2", kTimeout);
		ASSERT_NE(0UL, fWindow);
	}

	void TearDown() override { SdlCalls::KeepWhen(nullptr); }

	// Loses the host on a still screen, or while damage arrives from
	// another thread as a producer's frames do; the quit that follows
	// changes the screen back, as restoring the display mode does.
	void ExpectNoCallOnceGone(bool streaming, std::function<void()> loseHost)
	{
		SdlCalls::KeepWhen([this] {
			return fClient.fQuitRequests > 0 || (fSdl.HostGone() && OnThreadNamed("sdl display"));
		});
		std::atomic<bool> painting(streaming);
		std::thread producer([&] {
			while (painting) {
				fSdl.Invalidate(clipping_rect { 0, 0, 99, 99 });
				std::this_thread::yield();
			}
		});

		loseHost();
		bigtime_t deadline = system_time() + kTimeout;
		WaitUntil([&] { return fClient.fQuitRequests > 0 || system_time() > deadline; });
		EXPECT_EQ(1, fClient.fQuitRequests);
		EXPECT_TRUE(fSdl.HostGone());

		MemoryScreen restored(400, 300, B_RGB16);
		fSdl.SetScreen(restored.Buffer());
		fSdl.Invalidate(clipping_rect { 0, 0, 399, 299 });
		painting = false;
		producer.join();
		fSdl.Stop();
		fSdl.SetScreen(PixelBuffer());

		std::vector<std::string> kept = SdlCalls::Kept();
		EXPECT_TRUE(kept.empty()) << kept.size() << " calls, the first " << kept.front();
		EXPECT_EQ(1, fClient.fQuitRequests);
	}

	VirtualDisplay fDisplay;
	std::string fName;
	MemoryScreen fScreen { 320, 240, B_RGB32 };
	QuitClient fClient;
	SdlDisplay fSdl;
	unsigned long fWindow = 0;
};


TEST_F(SdlHostLossTest, StillWindowDestroyedByAnotherClient)
{
	ExpectNoCallOnceGone(
		false, [this] { ASSERT_EQ(0, HostDesktop::Xdotool(fName, "windowclose", fWindow)); });
}


TEST_F(SdlHostLossTest, WindowDestroyedByAnotherClient)
{
	ExpectNoCallOnceGone(
		true, [this] { ASSERT_EQ(0, HostDesktop::Xdotool(fName, "windowclose", fWindow)); });
}


TEST_F(SdlHostLossTest, ConnectionKilled)
{
	ExpectNoCallOnceGone(
		true, [this] { ASSERT_EQ(0, HostDesktop::Xdotool(fName, "windowkill", fWindow)); });
}


TEST_F(SdlHostLossTest, DisplayServerEnded)
{
	ExpectNoCallOnceGone(true, [this] { fDisplay.Kill(); });
}

} // namespace
