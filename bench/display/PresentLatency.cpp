// From a frame's buffer being sent to that frame being on the host window:
// a producer's frame painted straight into the frame buffer of a direct
// window at 29.97 frames per second, out of step with the host's refresh,
// and the time until the X server shows it, as another client of the
// server reads it back from the host window. Printed as median and 99th
// percentile against the bound it should keep, one host refresh period
// plus 2 ms. Needs an X server (DISPLAY).

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <vector>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <DirectWindow.h>
#include <OS.h>

#include "HostDesktop.h"

#include "SdlDisplay.h"
#include "ServerTesting.h"
#include "WriteWatch.h"


namespace {

const bigtime_t kFramePeriod = 33367;
const int32 kFrames = 300;


class PaintedWindow : public BDirectWindow {
public:
	PaintedWindow()
		: BDirectWindow(BRect(100, 100, 739, 579), "Latency", B_TITLED_WINDOW, 0)
	{
	}

	~PaintedWindow() override { Hide(); }

	void DirectConnected(direct_buffer_info* info) override
	{
		if ((info->buffer_state & B_DIRECT_MODE_MASK) == B_DIRECT_STOP)
			return;
		fBits = (uint8*)info->bits;
		fBytesPerRow = info->bytes_per_row;
		fBounds = info->window_bounds;
	}

	// Paints the whole content in pixel and sends it, as a producer does.
	void Paint(uint32 pixel)
	{
		for (int32 y = fBounds.top; y <= fBounds.bottom; y++) {
			uint32* row = (uint32*)(fBits + (size_t)y * fBytesPerRow);
			std::fill(row + fBounds.left, row + fBounds.right + 1, pixel);
		}
		uint8* first = fBits + (size_t)fBounds.top * fBytesPerRow;
		BPrivate::WriteWatch::NoteWritten(
			first, (size_t)(fBounds.bottom - fBounds.top + 1) * fBytesPerRow);
	}

	bool IsConnected() const { return fBits != nullptr; }

private:
	uint8* fBits = nullptr;
	int32 fBytesPerRow = 0;
	clipping_rect fBounds = {};
};


// Whether the X server shows color at that pixel of window.
bool
HostShows(Display* display, Window window, int32 x, int32 y, rgb_color color)
{
	XImage* image = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap);
	if (image == nullptr)
		return false;
	unsigned long pixel = XGetPixel(image, 0, 0);
	XDestroyImage(image);
	return ((pixel >> 16) & 0xff) == color.red && ((pixel >> 8) & 0xff) == color.green
		&& (pixel & 0xff) == color.blue;
}


bigtime_t
Percentile(std::vector<bigtime_t> values, double fraction)
{
	std::sort(values.begin(), values.end());
	size_t index = std::min(values.size() - 1, (size_t)(fraction * values.size()));
	return values[index];
}

} // namespace


int
main()
{
	const char* display = getenv("DISPLAY");
	if (display == nullptr || display[0] == '\0') {
		printf("present latency: skipped, no DISPLAY\n");
		return 0;
	}
	ServerSettings settings;
	settings.display = "sdl";
	settings.screen = "1024x768x32";
	settings.clock = "12:00";
	if (ServerTesting::Start(settings) != B_OK
		|| strcmp(ServerTesting::Server()->Backend()->Name(), "sdl") != 0) {
		printf("present latency: skipped, no SDL window on %s\n", display);
		return 0;
	}
	SdlDisplay* sdl = static_cast<SdlDisplay*>(ServerTesting::Server()->Backend());
	PaintedWindow* window = new PaintedWindow;
	window->Show();
	ServerTesting::WaitForIdle();
	if (!window->IsConnected()) {
		printf("present latency: the window got no direct access\n");
		return 1;
	}

	unsigned long hostWindow = HostDesktop::FindMappedWindow(display, "Vix2", 10000000);
	Display* host = XOpenDisplay(display);
	if (hostWindow == 0 || host == nullptr) {
		printf("present latency: the host window is not to be found\n");
		return 1;
	}

	std::vector<bigtime_t> latencies;
	bigtime_t next = system_time();
	for (int32 frame = 0; frame < kFrames; frame++) {
		rgb_color color = make_color(frame * 7 % 256, 255 - frame * 3 % 256, frame % 2 * 255);
		uint32 pixel = 0xff000000 | (uint32)color.red << 16 | (uint32)color.green << 8 | color.blue;
		snooze_until(next, B_SYSTEM_TIMEBASE);
		window->Paint(pixel);
		bigtime_t sent = system_time();
		bigtime_t deadline = sent + 1000000;
		while (!HostShows(host, hostWindow, 400, 300, color)) {
			if (system_time() > deadline) {
				printf("present latency: frame %d never reached the host\n", (int)frame);
				return 1;
			}
		}
		latencies.push_back(system_time() - sent);
		next += kFramePeriod;
	}

	bigtime_t refresh = sdl->RefreshPeriod();
	bigtime_t bound = refresh + 2000;
	bigtime_t median = Percentile(latencies, 0.5);
	bigtime_t p99 = Percentile(latencies, 0.99);
	printf("present latency, %d frames at 29.97 fps, %s path, until the X server shows them:\n",
		(int)kFrames,
		sdl->UsesRenderer()       ? "renderer"
			: sdl->SharesScreen() ? "shared frame buffer"
								  : "window surface");
	printf("  median %.2f ms, 99th percentile %.2f ms, maximum %.2f ms\n", median / 1000.0,
		p99 / 1000.0, Percentile(latencies, 1.0) / 1000.0);
	printf("  bound: one refresh (%.2f ms) + 2 ms = %.2f ms; 99th percentile / bound = %.2f\n",
		refresh / 1000.0, bound / 1000.0, (double)p99 / bound);

	XCloseDisplay(host);
	if (window->Lock())
		window->Quit();
	ServerTesting::Stop();
	return 0;
}
