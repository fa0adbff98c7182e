#include "DisplayBackend.h"

#include <SDL.h>
#include <condition_variable>
#include <mutex>
#include <png.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <thread>
#include <vector>

#include <InterfaceDefs.h>

#include <gtest/gtest.h>

#include "AreaPrivate.h"
#include "HeadlessDisplay.h"
#include "HostCursor.h"
#include "HostDesktop.h"
#include "HostWait.h"
#include "MemoryScreen.h"
#include "Painter.h"
#include "PixelFormat.h"
#include "PngReader.h"
#include "ScreenShooter.h"
#include "SdlDisplay.h"
#include "VirtualDisplay.h"


namespace {

// A screen in memory with a recognisable picture.
class TestScreen : public MemoryScreen {
public:
	TestScreen(int32 width, int32 height, color_space space)
		: MemoryScreen(width, height, space)
	{
		Painter painter(Buffer());
		painter.FillRect(BRect(0, 0, width - 1, height - 1), make_color(51, 102, 152));
		painter.FillRect(BRect(10, 10, 29, 19), make_color(255, 203, 0));
	}
};


// A screen in a guarded area, laid out as the window server's frame buffer
// is: rows padded to 64 bytes, the pixels against the guard behind them.
class AreaScreen {
public:
	AreaScreen(int32 width, int32 height, color_space space)
	{
		int32 bytesPerRow = (width * PixelFormat::BytesPerPixel(space) + 63) / 64 * 64;
		size_t size = (size_t)bytesPerRow * height;
		void* address = nullptr;
		fArea = create_guarded_area("test screen", &address, size);
		area_info info;
		if (fArea < 0 || get_area_info(fArea, &info) != B_OK)
			return;
		fBuffer = PixelBuffer { (uint8*)info.address + (info.size - size), bytesPerRow, width,
			height, space };
		Painter(fBuffer).FillRect(BRect(0, 0, width - 1, height - 1), make_color(51, 102, 152));
	}

	~AreaScreen()
	{
		if (fArea >= 0)
			delete_area(fArea);
	}

	const PixelBuffer& Buffer() const { return fBuffer; }
	void Fill(BRect rect, rgb_color color) { Painter(fBuffer).FillRect(rect, color); }

private:
	area_id fArea = -1;
	PixelBuffer fBuffer;
};


// Sets an environment variable (unsets it for null) until the end of the
// scope, then puts back what was there, so that later tests in the same
// process find the environment they started with.
class ScopedVariable {
public:
	ScopedVariable(const char* name, const char* value)
		: fName(name),
		  fWasSet(getenv(name) != nullptr),
		  fOld(fWasSet ? getenv(name) : "")
	{
		if (value != nullptr)
			setenv(name, value, 1);
		else
			unsetenv(name);
	}

	~ScopedVariable()
	{
		if (fWasSet)
			setenv(fName.c_str(), fOld.c_str(), 1);
		else
			unsetenv(fName.c_str());
	}

private:
	std::string fName;
	bool fWasSet;
	std::string fOld;
};


// Records what the backend hands over and counts the screen locks.
class RecordingClient : public DisplayClient {
public:
	void DisplayEvent(const display_event& event) override
	{
		std::lock_guard<std::mutex> lock(fLock);
		fEvents.push_back(event);
		fChanged.notify_all();
	}

	void DisplayQuitRequested() override
	{
		std::lock_guard<std::mutex> lock(fLock);
		fQuitRequests++;
		fChanged.notify_all();
	}

	void LockScreen() override { fScreenLock.lock(); }
	void UnlockScreen() override { fScreenLock.unlock(); }

	bool WaitFor(std::function<bool()> condition)
	{
		std::unique_lock<std::mutex> lock(fLock);
		return fChanged.wait_for(lock, std::chrono::seconds(10), condition);
	}

	std::mutex fLock;
	std::condition_variable fChanged;
	std::vector<display_event> fEvents;
	int32 fQuitRequests = 0;
	std::mutex fScreenLock;
};


TEST(DisplayBackendTest, HeadlessIsChosenWithoutADisplay)
{
	TestScreen screen(64, 48, B_RGB32);
	for (const char* setting : { "headless", "bogus" }) {
		std::unique_ptr<DisplayBackend> backend
			= DisplayBackend::Create(setting, nullptr, screen.Buffer());
		ASSERT_NE(nullptr, backend);
		EXPECT_STREQ("headless", backend->Name());
		EXPECT_EQ(screen.Buffer().bits, backend->Screen().bits);
		backend->Stop();
	}

	// No display at all: even an explicit "sdl" ends headless.
	ScopedVariable noX("DISPLAY", nullptr);
	ScopedVariable noWayland("WAYLAND_DISPLAY", nullptr);
	for (const char* setting : { (const char*)nullptr, "sdl" }) {
		std::unique_ptr<DisplayBackend> backend
			= DisplayBackend::Create(setting, nullptr, screen.Buffer());
		EXPECT_STREQ("headless", backend->Name());
	}
}


TEST(DisplayBackendTest, SignalWritesTheScreenAsPng)
{
	char folder[] = "/tmp/vix2-shot-XXXXXX";
	ASSERT_NE(nullptr, mkdtemp(folder));
	std::string path = std::string(folder) + "/screen.png";

	for (color_space space : { B_RGB32, B_CMAP8 }) {
		TestScreen screen(80, 60, space);
		RecordingClient client;
		HeadlessDisplay display;
		display.SetScreen(screen.Buffer());
		display.Start(&client);

		ScreenShooter shooter;
		ASSERT_EQ(B_OK, shooter.Start(path.c_str(), &display));
		ScreenShooter second;
		EXPECT_EQ(B_BUSY, second.Start(path.c_str(), &display));

		ASSERT_EQ(0, raise(SIGUSR1));
		ASSERT_EQ(B_OK, shooter.WaitForShots(1, 10000000));
		EXPECT_EQ(B_OK, shooter.LastStatus());

		std::vector<uint8> rgb;
		int32 width;
		int32 height;
		ASSERT_TRUE(ReadPng(path, &rgb, &width, &height));
		EXPECT_EQ(80, width);
		EXPECT_EQ(60, height);
		const uint8* tab = &rgb[(15 * 80 + 20) * 3];
		EXPECT_NEAR(255, tab[0], 8);
		EXPECT_NEAR(203, tab[1], 8);
		EXPECT_NEAR(0, tab[2], 8);
		const uint8* desktop = &rgb[(50 * 80 + 70) * 3];
		EXPECT_NEAR(51, desktop[0], 8);
		EXPECT_NEAR(102, desktop[1], 8);
		EXPECT_NEAR(152, desktop[2], 8);

		// The picture is taken under the client's lock: a held lock holds
		// the next one back.
		client.fScreenLock.lock();
		ASSERT_EQ(0, raise(SIGUSR1));
		EXPECT_EQ(1, shooter.CountShots());
		client.fScreenLock.unlock();
		ASSERT_EQ(B_OK, shooter.WaitForShots(2, 10000000));

		shooter.Stop();
		display.Stop();
	}
	// With no shooter the signal is back to what it was before.
	signal(SIGUSR1, SIG_IGN);
	std::string command = std::string("rm -rf '") + folder + "'";
	ASSERT_EQ(0, system(command.c_str()));
}


TEST(DisplayBackendTest, HostEventsBecomeDisplayEvents)
{
	SDL_Event event;
	display_event converted;

	memset(&event, 0, sizeof(event));
	event.type = SDL_MOUSEMOTION;
	event.motion.x = 85;
	event.motion.y = 104;
	event.motion.state = SDL_BUTTON_LMASK | SDL_BUTTON_MMASK;
	ASSERT_TRUE(SdlDisplay::ConvertEvent(event, &converted));
	EXPECT_EQ(B_DISPLAY_MOUSE_MOVED, converted.type);
	EXPECT_EQ(BPoint(85, 104), converted.where);
	EXPECT_EQ((uint32)(B_PRIMARY_MOUSE_BUTTON | B_TERTIARY_MOUSE_BUTTON), converted.buttons);

	memset(&event, 0, sizeof(event));
	event.type = SDL_MOUSEBUTTONDOWN;
	event.button.button = SDL_BUTTON_RIGHT;
	event.button.x = 3;
	event.button.y = 4;
	ASSERT_TRUE(SdlDisplay::ConvertEvent(event, &converted));
	EXPECT_EQ(B_DISPLAY_MOUSE_DOWN, converted.type);
	EXPECT_TRUE((converted.buttons & B_SECONDARY_MOUSE_BUTTON) != 0);
	event.type = SDL_MOUSEBUTTONUP;
	ASSERT_TRUE(SdlDisplay::ConvertEvent(event, &converted));
	EXPECT_EQ(B_DISPLAY_MOUSE_UP, converted.type);
	EXPECT_EQ(0u, converted.buttons & B_SECONDARY_MOUSE_BUTTON);

	struct {
		SDL_Keycode key;
		uint16 modifiers;
		bool reported;
		const char* bytes;
		uint32 expectedModifiers;
	} const keys[] = {
		{ SDLK_f, KMOD_LALT, true, "f", B_COMMAND_KEY | B_LEFT_COMMAND_KEY },
		{ SDLK_f, KMOD_LCTRL, true, "f", B_COMMAND_KEY | B_CONTROL_KEY | B_LEFT_CONTROL_KEY },
		{ SDLK_f, KMOD_LALT | KMOD_LSHIFT, true, "F",
			B_COMMAND_KEY | B_LEFT_COMMAND_KEY | B_SHIFT_KEY | B_LEFT_SHIFT_KEY },
		{ SDLK_RETURN, KMOD_NONE, true, "\n", 0 }, { SDLK_ESCAPE, KMOD_NONE, true, "\x1b", 0 },
		{ SDLK_LEFT, KMOD_NONE, true, "\x1c", 0 }, { SDLK_DELETE, KMOD_NONE, true, "\x7f", 0 },
		{ SDLK_a, KMOD_NONE, false, "", 0 }, // arrives as text input
	};
	for (const auto& test : keys) {
		memset(&event, 0, sizeof(event));
		event.type = SDL_KEYDOWN;
		event.key.keysym.sym = test.key;
		event.key.keysym.mod = test.modifiers;
		bool reported = SdlDisplay::ConvertEvent(event, &converted);
		EXPECT_EQ(test.reported, reported) << test.key;
		if (!reported)
			continue;
		EXPECT_EQ(B_DISPLAY_KEY_DOWN, converted.type);
		EXPECT_STREQ(test.bytes, converted.bytes) << test.key;
		EXPECT_EQ(test.expectedModifiers, converted.modifiers) << test.key;
	}

	memset(&event, 0, sizeof(event));
	event.type = SDL_TEXTINPUT;
	strcpy(event.text.text, "\xe2\x80\xa6");
	ASSERT_TRUE(SdlDisplay::ConvertEvent(event, &converted));
	EXPECT_EQ(B_DISPLAY_KEY_DOWN, converted.type);
	EXPECT_EQ(3, converted.byteCount);
	EXPECT_STREQ("\xe2\x80\xa6", converted.bytes);

	// The host follows a key-down with its text: where the key-down carried
	// the character already (a command combination), the text is an echo
	// that would run a shortcut twice (command-F entering full screen and
	// leaving it again).
	struct {
		SDL_Keycode key;
		uint16 modifiers;
		bool reportsText;
	} const echoes[] = {
		{ SDLK_f, KMOD_LALT, true }, { SDLK_f, KMOD_RALT | KMOD_LSHIFT, true },
		{ SDLK_f, KMOD_LCTRL, true }, { SDLK_SPACE, KMOD_LALT, true },
		{ SDLK_f, KMOD_NONE, false }, // a plain key is only reported as text
		{ SDLK_f, KMOD_LSHIFT, false },
		{ SDLK_RETURN, KMOD_NONE, false }, // the host sends no text for it
	};
	for (const auto& test : echoes) {
		memset(&event, 0, sizeof(event));
		event.type = SDL_KEYDOWN;
		event.key.keysym.sym = test.key;
		event.key.keysym.mod = test.modifiers;
		EXPECT_EQ(test.reportsText, SdlDisplay::ReportsItsText(event)) << test.key;
		event.type = SDL_KEYUP;
		EXPECT_FALSE(SdlDisplay::ReportsItsText(event)) << test.key;
	}

	memset(&event, 0, sizeof(event));
	event.type = SDL_KEYUP;
	event.key.keysym.sym = SDLK_a;
	ASSERT_TRUE(SdlDisplay::ConvertEvent(event, &converted));
	EXPECT_EQ(B_DISPLAY_KEY_UP, converted.type);
	EXPECT_STREQ("a", converted.bytes);

	memset(&event, 0, sizeof(event));
	event.type = SDL_JOYAXISMOTION;
	EXPECT_FALSE(SdlDisplay::ConvertEvent(event, &converted));
}


// On a virtual X server of its own; skipped only when Xvfb is not
// installed.
TEST(DisplayBackendTest, SdlWindowFollowsTheScreen)
{
	std::string server = VirtualDisplay::FindServer();
	if (server.empty())
		GTEST_SKIP() << "Xvfb is not installed";
	VirtualDisplay virtualDisplay;
	std::string name = virtualDisplay.Start(server);
	ASSERT_FALSE(name.empty());
	ScopedVariable display("DISPLAY", name.c_str());
	ScopedVariable noWayland("WAYLAND_DISPLAY", nullptr);
	ScopedVariable driver("SDL_VIDEODRIVER", "x11");

	TestScreen screen(640, 480, B_RGB32);
	RecordingClient client;
	SdlDisplay sdl;
	sdl.SetScreen(screen.Buffer());
	ASSERT_EQ(B_OK, sdl.Start(&client)) << "SDL cannot open a window on " << name;

	// The whole screen is shown at first.
	ASSERT_EQ(B_OK, sdl.WaitForPresentedColor(20, 15, make_color(255, 203, 0), 10000000));
	int32 width;
	int32 height;
	sdl.GetHostWindowSize(&width, &height);
	EXPECT_EQ(640, width);
	EXPECT_EQ(480, height);

	// As another client of the X server sees the window: two changes far
	// apart, presented together, both show.
	unsigned long host = HostDesktop::FindMappedWindow(name, "Vix2", 10000000);
	ASSERT_NE(0u, host);
	const clipping_rect kChanges[] = { { 100, 100, 119, 119 }, { 600, 440, 619, 459 } };
	Painter painter(screen.Buffer());
	BRegion changed;
	for (const clipping_rect& change : kChanges) {
		painter.FillRect(
			BRect(change.left, change.top, change.right, change.bottom), make_color(0, 200, 100));
		changed.Include(change);
	}
	sdl.Invalidate(changed);
	for (const clipping_rect& change : kChanges) {
		EXPECT_EQ(B_OK,
			HostDesktop::WaitForShownColor(
				name, host, change.left + 5, change.top + 5, make_color(0, 200, 100), 10000000))
			<< change.left << "," << change.top;
	}

	// The pointer is laid over what is shown, and taken off it again.
	const rgb_color kPointerWhite = make_color(255, 255, 255);
	sdl.SetCursor(BPoint(200, 200), true);
	EXPECT_EQ(B_OK, sdl.WaitForPresentedColor(201, 203, kPointerWhite, 10000000));
	sdl.SetCursor(BPoint(200, 200), false);
	EXPECT_EQ(B_OK, sdl.WaitForPresentedColor(201, 203, make_color(51, 102, 152), 10000000));

	// A mode change resizes the host window; a CMAP8 screen is shown too.
	TestScreen smaller(320, 200, B_CMAP8);
	Painter(smaller.Buffer()).FillRect(BRect(300, 180, 319, 199), make_color(255, 255, 255));
	sdl.SetScreen(smaller.Buffer());
	ASSERT_EQ(B_OK, sdl.WaitForPresentedColor(310, 190, make_color(255, 255, 255), 10000000));
	sdl.GetHostWindowSize(&width, &height);
	EXPECT_EQ(320, width);
	EXPECT_EQ(200, height);
	EXPECT_TRUE(HostDesktop::WaitForSize(name, host, 320, 200, 10000000));

	// Damage that never stops is presented once a refresh at most.
	int64 before = sdl.CountPresents();
	bigtime_t start = system_time();
	while (system_time() - start < 300000) {
		sdl.Invalidate(clipping_rect { 0, 0, 9, 9 });
		snooze(200);
	}
	int64 presents = sdl.CountPresents() - before;
	EXPECT_GT(presents, 0);
	EXPECT_LE(presents, (system_time() - start) / (1000000 / 60) + 3);

	// Host input reaches the client converted; closing asks to quit.
	SDL_Event event;
	memset(&event, 0, sizeof(event));
	event.type = SDL_MOUSEBUTTONDOWN;
	event.button.button = SDL_BUTTON_LEFT;
	event.button.x = 12;
	event.button.y = 34;
	ASSERT_EQ(1, SDL_PushEvent(&event));
	ASSERT_TRUE(client.WaitFor([&] {
		for (const display_event& received : client.fEvents) {
			if (received.type == B_DISPLAY_MOUSE_DOWN && received.where == BPoint(12, 34))
				return true;
		}
		return false;
	}));

	// Alt-F goes down once, though the host sends its text as well (and
	// another event may come between them); plain text still arrives, up to
	// the key-up that ends the sequence.
	SDL_Event keys[6];
	memset(keys, 0, sizeof(keys));
	keys[0].type = SDL_KEYDOWN;
	keys[0].key.keysym.sym = SDLK_f;
	keys[0].key.keysym.mod = KMOD_LALT;
	keys[1].type = SDL_MOUSEMOTION;
	keys[1].motion.x = 12;
	keys[1].motion.y = 34;
	keys[2].type = SDL_TEXTINPUT;
	strcpy(keys[2].text.text, "f");
	keys[3].type = SDL_KEYDOWN;
	keys[3].key.keysym.sym = SDLK_g;
	keys[4].type = SDL_TEXTINPUT;
	strcpy(keys[4].text.text, "g");
	keys[5].type = SDL_KEYUP;
	keys[5].key.keysym.sym = SDLK_g;
	for (SDL_Event& key : keys)
		ASSERT_EQ(1, SDL_PushEvent(&key));
	std::string typed;
	ASSERT_TRUE(client.WaitFor([&] {
		typed.clear();
		for (const display_event& received : client.fEvents) {
			if (received.type == B_DISPLAY_KEY_DOWN)
				typed.append(received.bytes, received.byteCount);
			if (received.type == B_DISPLAY_KEY_UP)
				return true;
		}
		return false;
	}));
	EXPECT_EQ("fg", typed);

	memset(&event, 0, sizeof(event));
	event.type = SDL_WINDOWEVENT;
	event.window.event = SDL_WINDOWEVENT_CLOSE;
	ASSERT_EQ(1, SDL_PushEvent(&event));
	ASSERT_TRUE(client.WaitFor([&] { return client.fQuitRequests == 1; }));

	sdl.Stop();
}


// The X server shows the screen from the screen's own memory: what was
// drawn and damaged reaches the host window, what was not damaged does not
// (nothing is put but the damage), the pointer is laid over the picture and
// never written into it. A 16-bit screen on the 24-bit host goes the
// copying way, and the next 32-bit screen is shared again.
TEST(DisplayBackendTest, XServerShowsTheFrameBufferItself)
{
	std::string server = VirtualDisplay::FindServer();
	if (server.empty())
		GTEST_SKIP() << "Xvfb is not installed";
	// SDL's video, once up, stays with the X server it found first.
	if (SDL_WasInit(SDL_INIT_VIDEO) != 0)
		GTEST_SKIP() << "one test of the host window per process (CTest runs each alone)";
	VirtualDisplay virtualDisplay;
	std::string name = virtualDisplay.Start(server);
	ASSERT_FALSE(name.empty());
	ScopedVariable display("DISPLAY", name.c_str());
	ScopedVariable noWayland("WAYLAND_DISPLAY", nullptr);
	ScopedVariable driver("SDL_VIDEODRIVER", "x11");
	const rgb_color desktop = make_color(51, 102, 152);
	const rgb_color red = make_color(255, 0, 0);
	const bigtime_t kTimeout = 10000000;

	AreaScreen screen(640, 480, B_RGB32);
	screen.Fill(BRect(10, 10, 29, 19), make_color(255, 203, 0));
	RecordingClient client;
	SdlDisplay sdl;
	sdl.SetScreen(screen.Buffer());
	ASSERT_EQ(B_OK, sdl.Start(&client));
	ASSERT_EQ(B_OK, sdl.WaitForPresentedColor(20, 15, make_color(255, 203, 0), kTimeout));
	EXPECT_TRUE(sdl.SharesScreen());
	unsigned long window = HostDesktop::FindMappedWindow(name, "Vix2", kTimeout);
	ASSERT_NE(0UL, window);
	EXPECT_EQ(B_OK,
		HostDesktop::WaitForShownColor(name, window, 20, 15, make_color(255, 203, 0), kTimeout));

	// Drawn and damaged: shown. Drawn without damage, beside the damage in
	// the lines it spans or below it: not put.
	screen.Fill(BRect(300, 300, 309, 309), make_color(0, 255, 0));
	screen.Fill(BRect(300, 120, 309, 129), make_color(0, 255, 0));
	screen.Fill(BRect(100, 100, 149, 149), red);
	sdl.Invalidate(clipping_rect { 100, 100, 149, 149 });
	EXPECT_EQ(B_OK, HostDesktop::WaitForShownColor(name, window, 120, 120, red, kTimeout));
	for (BPoint beside : { BPoint(305, 305), BPoint(305, 125) }) {
		rgb_color shown;
		EXPECT_EQ(B_TIMED_OUT,
			HostDesktop::WaitForShownColor(
				name, window, beside.x, beside.y, make_color(0, 255, 0), 200000, &shown));
		EXPECT_EQ(desktop, shown);
	}

	// The pointer over the picture, then gone from it again.
	BPoint pointer(120, 120);
	sdl.SetCursor(pointer, true);
	EXPECT_EQ(B_OK,
		HostDesktop::WaitForShownColor(
			name, window, 121, 123, make_color(255, 255, 255), kTimeout));
	EXPECT_EQ(B_OK, sdl.WaitForPresentedColor(121, 123, make_color(255, 255, 255), kTimeout));
	EXPECT_EQ(B_OK, HostDesktop::WaitForShownColor(name, window, 130, 140, red, kTimeout));
	sdl.SetCursor(BPoint(400, 400), true);
	EXPECT_EQ(B_OK, HostDesktop::WaitForShownColor(name, window, 121, 123, red, kTimeout));
	sdl.SetCursor(BPoint(400, 400), false);

	// A 16-bit screen is copied into the host's 24-bit window.
	AreaScreen deep(320, 200, B_RGB16);
	deep.Fill(BRect(300, 180, 319, 199), make_color(255, 255, 255));
	sdl.SetScreen(deep.Buffer());
	ASSERT_EQ(B_OK, sdl.WaitForPresentedColor(310, 190, make_color(255, 255, 255), kTimeout));
	EXPECT_FALSE(sdl.SharesScreen());
	EXPECT_EQ(B_OK,
		HostDesktop::WaitForShownColor(
			name, window, 310, 190, make_color(255, 255, 255), kTimeout));

	AreaScreen wide(800, 600, B_RGB32);
	wide.Fill(BRect(700, 500, 799, 599), red);
	sdl.SetScreen(wide.Buffer());
	ASSERT_EQ(B_OK, sdl.WaitForPresentedColor(750, 550, red, kTimeout));
	EXPECT_TRUE(sdl.SharesScreen());
	EXPECT_EQ(B_OK, HostDesktop::WaitForShownColor(name, window, 750, 550, red, kTimeout));
	sdl.Stop();
}


// A wake from another thread ends the display thread's wait for the host
// inside the process: it comes while the X server answers nothing.
TEST(DisplayBackendTest, HostWaitWakesWithoutTheXServer)
{
	std::string server = VirtualDisplay::FindServer();
	if (server.empty())
		GTEST_SKIP() << "Xvfb is not installed";
	if (SDL_WasInit(SDL_INIT_VIDEO) != 0)
		GTEST_SKIP() << "one test of the host window per process (CTest runs each alone)";
	VirtualDisplay virtualDisplay;
	std::string name = virtualDisplay.Start(server);
	ASSERT_FALSE(name.empty());
	ScopedVariable display("DISPLAY", name.c_str());
	ScopedVariable noWayland("WAYLAND_DISPLAY", nullptr);
	ScopedVariable driver("SDL_VIDEODRIVER", "x11");
	ASSERT_EQ(0, SDL_InitSubSystem(SDL_INIT_VIDEO));
	SDL_Window* window = SDL_CreateWindow("wait", 0, 0, 64, 64, 0);
	ASSERT_NE(nullptr, window);
	HostWait wait;
	wait.Prepare(window);
	ASSERT_TRUE(wait.WakesInProcess());
	SDL_Event event;
	while (wait.NextEvent(&event, 100)) {
	}

	virtualDisplay.Pause();
	std::thread waker([&] {
		snooze(50000);
		wait.Wake();
	});
	bigtime_t start = system_time();
	EXPECT_FALSE(wait.NextEvent(&event, 5000));
	EXPECT_LT(system_time() - start, 2000000);
	waker.join();
	virtualDisplay.Resume();

	// With nothing to wake it, the wait runs out.
	start = system_time();
	EXPECT_FALSE(wait.NextEvent(&event, 100));
	EXPECT_GE(system_time() - start, 90000);
	SDL_DestroyWindow(window);
}

}
