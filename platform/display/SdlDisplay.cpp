#include "SdlDisplay.h"

#include <SDL.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <vector>

#include <InterfaceDefs.h>

#include "PixelFormat.h"


namespace {

enum { kStarting = 0, kRunning = 1, kFailed = 2 };

// Windows start where the host likes; a screen of this size is shown when
// none has been set yet.
const int32 kDefaultWidth = 640;
const int32 kDefaultHeight = 480;


uint32
PixelFormatFor(color_space space)
{
	switch (space) {
		case B_RGB16:
			return SDL_PIXELFORMAT_RGB565;
		case B_RGB15:
			return SDL_PIXELFORMAT_RGB555;
		default:
			// B_RGB32 as it is, B_CMAP8 through the palette.
			return SDL_PIXELFORMAT_RGB888;
	}
}


uint32
Modifiers(uint16 keyModifiers)
{
	uint32 modifiers = 0;
	if ((keyModifiers & KMOD_LSHIFT) != 0)
		modifiers |= B_SHIFT_KEY | B_LEFT_SHIFT_KEY;
	if ((keyModifiers & KMOD_RSHIFT) != 0)
		modifiers |= B_SHIFT_KEY | B_RIGHT_SHIFT_KEY;
	// The command key is Alt, and Ctrl as well, since host desktops often
	// keep Alt combinations for themselves.
	if ((keyModifiers & KMOD_LALT) != 0)
		modifiers |= B_COMMAND_KEY | B_LEFT_COMMAND_KEY;
	if ((keyModifiers & KMOD_RALT) != 0)
		modifiers |= B_COMMAND_KEY | B_RIGHT_COMMAND_KEY;
	if ((keyModifiers & KMOD_LCTRL) != 0)
		modifiers |= B_COMMAND_KEY | B_CONTROL_KEY | B_LEFT_CONTROL_KEY;
	if ((keyModifiers & KMOD_RCTRL) != 0)
		modifiers |= B_COMMAND_KEY | B_CONTROL_KEY | B_RIGHT_CONTROL_KEY;
	if ((keyModifiers & KMOD_GUI) != 0)
		modifiers |= B_OPTION_KEY | B_MENU_KEY;
	if ((keyModifiers & KMOD_CAPS) != 0)
		modifiers |= B_CAPS_LOCK;
	if ((keyModifiers & KMOD_NUM) != 0)
		modifiers |= B_NUM_LOCK;
	return modifiers;
}


uint32
Buttons(uint32 state)
{
	uint32 buttons = 0;
	if ((state & SDL_BUTTON_LMASK) != 0)
		buttons |= B_PRIMARY_MOUSE_BUTTON;
	if ((state & SDL_BUTTON_RMASK) != 0)
		buttons |= B_SECONDARY_MOUSE_BUTTON;
	if ((state & SDL_BUTTON_MMASK) != 0)
		buttons |= B_TERTIARY_MOUSE_BUTTON;
	return buttons;
}


uint32
ButtonFor(uint8 button)
{
	switch (button) {
		case SDL_BUTTON_LEFT:
			return B_PRIMARY_MOUSE_BUTTON;
		case SDL_BUTTON_RIGHT:
			return B_SECONDARY_MOUSE_BUTTON;
		case SDL_BUTTON_MIDDLE:
			return B_TERTIARY_MOUSE_BUTTON;
		default:
			return 0;
	}
}


// The byte of a key that has no printable character, or of a printable
// one when a command or control key is held (no text input comes then).
int32
KeyByte(SDL_Keycode key, uint32 modifiers)
{
	switch (key) {
		case SDLK_BACKSPACE:
			return B_BACKSPACE;
		case SDLK_RETURN:
		case SDLK_KP_ENTER:
			return B_RETURN;
		case SDLK_TAB:
			return B_TAB;
		case SDLK_ESCAPE:
			return B_ESCAPE;
		case SDLK_LEFT:
			return B_LEFT_ARROW;
		case SDLK_RIGHT:
			return B_RIGHT_ARROW;
		case SDLK_UP:
			return B_UP_ARROW;
		case SDLK_DOWN:
			return B_DOWN_ARROW;
		case SDLK_INSERT:
			return B_INSERT;
		case SDLK_DELETE:
			return B_DELETE;
		case SDLK_HOME:
			return B_HOME;
		case SDLK_END:
			return B_END;
		case SDLK_PAGEUP:
			return B_PAGE_UP;
		case SDLK_PAGEDOWN:
			return B_PAGE_DOWN;
		default:
			break;
	}
	if (key >= SDLK_F1 && key <= SDLK_F12)
		return B_FUNCTION_KEY;
	if ((modifiers & (B_COMMAND_KEY | B_CONTROL_KEY)) != 0 && key >= 0x20 && key < 0x7f) {
		if ((modifiers & B_SHIFT_KEY) != 0 && key >= 'a' && key <= 'z')
			return key - 'a' + 'A';
		return key;
	}
	return -1;
}

}


SdlDisplay::SdlDisplay()
	: fThread(-1),
	  fQuitting(false),
	  fFrames(0),
	  fScreenChanged(true),
	  fStartState(kStarting),
	  fHostWidth(0),
	  fHostHeight(0)
{
}


SdlDisplay::~SdlDisplay()
{
	Stop();
}


bool
SdlDisplay::ConvertEvent(const SDL_Event& event, display_event* result)
{
	display_event converted;
	converted.when = system_time();
	converted.modifiers = Modifiers(SDL_GetModState());
	switch (event.type) {
		case SDL_MOUSEMOTION:
			converted.type = B_DISPLAY_MOUSE_MOVED;
			converted.where = BPoint(event.motion.x, event.motion.y);
			converted.buttons = Buttons(event.motion.state);
			break;
		case SDL_MOUSEBUTTONDOWN:
		case SDL_MOUSEBUTTONUP: {
			bool down = event.type == SDL_MOUSEBUTTONDOWN;
			converted.type = down ? B_DISPLAY_MOUSE_DOWN : B_DISPLAY_MOUSE_UP;
			converted.where = BPoint(event.button.x, event.button.y);
			// The buttons held after this press or release.
			uint32 buttons = Buttons(SDL_GetMouseState(nullptr, nullptr));
			uint32 button = ButtonFor(event.button.button);
			if (button == 0)
				return false;
			converted.buttons = down ? buttons | button : buttons & ~button;
			break;
		}
		case SDL_MOUSEWHEEL: {
			converted.type = B_DISPLAY_MOUSE_WHEEL;
			int sign = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1 : 1;
			converted.wheelX = (float)(event.wheel.x * sign);
			// The host counts up as positive; the screen counts down.
			converted.wheelY = (float)(-event.wheel.y * sign);
			int x = 0;
			int y = 0;
			converted.buttons = Buttons(SDL_GetMouseState(&x, &y));
			converted.where = BPoint(x, y);
			break;
		}
		case SDL_KEYDOWN:
		case SDL_KEYUP: {
			converted.type = event.type == SDL_KEYDOWN ? B_DISPLAY_KEY_DOWN : B_DISPLAY_KEY_UP;
			converted.modifiers = Modifiers(event.key.keysym.mod);
			converted.key = event.key.keysym.scancode;
			converted.repeat = event.key.repeat != 0;
			int32 byte = KeyByte(event.key.keysym.sym, converted.modifiers);
			if (byte < 0) {
				// Printable keys come as text input; their key-ups carry
				// the unshifted character.
				if (event.type == SDL_KEYDOWN)
					return false;
				SDL_Keycode key = event.key.keysym.sym;
				if (key < 0x20 || key >= 0x7f)
					return false;
				byte = key;
			}
			converted.bytes[0] = (char)byte;
			converted.byteCount = 1;
			break;
		}
		case SDL_TEXTINPUT: {
			converted.type = B_DISPLAY_KEY_DOWN;
			size_t length = strnlen(event.text.text, sizeof(event.text.text));
			if (length == 0 || length >= sizeof(converted.bytes))
				return false;
			memcpy(converted.bytes, event.text.text, length);
			converted.byteCount = (int32)length;
			break;
		}
		default:
			return false;
	}
	*result = converted;
	return true;
}


status_t
SdlDisplay::Start(DisplayClient* client)
{
	if (fThread >= 0)
		return B_OK;
	fClient = client;
	fQuitting = false;
	{
		std::lock_guard<std::mutex> lock(fStateLock);
		fStartState = kStarting;
	}
	fThread = spawn_thread(&_ThreadEntry, "sdl display", B_DISPLAY_PRIORITY, this);
	if (fThread < 0)
		return fThread;
	resume_thread(fThread);

	std::unique_lock<std::mutex> lock(fStateLock);
	fStateChanged.wait(lock, [this] { return fStartState != kStarting; });
	if (fStartState == kRunning)
		return B_OK;
	lock.unlock();
	status_t result;
	wait_for_thread(fThread, &result);
	fThread = -1;
	return B_ERROR;
}


void
SdlDisplay::Stop()
{
	if (fThread < 0)
		return;
	{
		std::lock_guard<std::mutex> lock(fStateLock);
		fQuitting = true;
	}
	fStateChanged.notify_all();
	if (!fHostWatch.HostGone()) {
		SDL_Event wake;
		memset(&wake, 0, sizeof(wake));
		wake.type = SDL_USEREVENT;
		SDL_PushEvent(&wake);
	}
	status_t result;
	wait_for_thread(fThread, &result);
	fThread = -1;
}


status_t
SdlDisplay::SetScreen(const PixelBuffer& screen)
{
	status_t status = DisplayBackend::SetScreen(screen);
	if (status == B_OK)
		fScreenChanged = true;
	return status;
}


void
SdlDisplay::GetHostWindowSize(int32* width, int32* height) const
{
	std::lock_guard<std::mutex> lock(fStateLock);
	if (width != nullptr)
		*width = fHostWidth;
	if (height != nullptr)
		*height = fHostHeight;
}


status_t
SdlDisplay::WaitForFrame(int64 frame, bigtime_t timeout)
{
	std::unique_lock<std::mutex> lock(fStateLock);
	bool reached = fStateChanged.wait_for(lock, std::chrono::microseconds(timeout),
		[this, frame] { return fFrames.load() >= frame || fStartState != kRunning; });
	return reached && fFrames.load() >= frame ? B_OK : B_TIMED_OUT;
}


bool
SdlDisplay::_IsCloseRequest(const SDL_Event& event)
{
	return event.type == SDL_QUIT
		|| (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE);
}


void
SdlDisplay::_WaitOutHostLoss()
{
	// The program quits as if the close box had been pressed; the screen
	// lives on without a host window until that quit stops this display.
	fprintf(stderr, "vix2: the host window or its display went away; quitting\n");
	if (fClient != nullptr)
		fClient->DisplayQuitRequested();
	std::unique_lock<std::mutex> lock(fStateLock);
	fStateChanged.wait(lock, [this] { return fQuitting.load(); });
}


int32
SdlDisplay::_ThreadEntry(void* data)
{
	((SdlDisplay*)data)->_Run();
	return 0;
}


void
SdlDisplay::_Run()
{
	SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
	SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
	// The window's surface goes straight to the host rather than through
	// OpenGL, whose library cannot let go of a display whose connection
	// broke and hangs the process's exit. An environment setting of SDL's
	// own wins.
	SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
	bool initialized = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;

	// SDL's drivers that show nothing are no display, unless asked for by
	// name.
	bool visible = false;
	if (initialized) {
		const char* driver = SDL_GetCurrentVideoDriver();
		const char* wanted = getenv("SDL_VIDEODRIVER");
		visible = driver != nullptr
			&& ((strcmp(driver, "dummy") != 0 && strcmp(driver, "offscreen") != 0
					&& strcmp(driver, "evdev") != 0)
				|| (wanted != nullptr && strcmp(wanted, driver) == 0));
	}

	SDL_Window* window = nullptr;
	SDL_Renderer* renderer = nullptr;
	if (visible) {
		fHostWatch.Prepare();
		PixelBuffer screen = Screen();
		int32 width = screen.IsValid() ? screen.width : kDefaultWidth;
		int32 height = screen.IsValid() ? screen.height : kDefaultHeight;
		window = SDL_CreateWindow("Vix2", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
			height, SDL_WINDOW_HIDDEN);
		if (window != nullptr) {
			fHostWatch.Watch(window);
			// A one-to-one copy of the screen needs no graphics card: the
			// software renderer, unless SDL_RENDER_DRIVER asks for another.
			const char* driver = getenv("SDL_RENDER_DRIVER");
			if (driver != nullptr && driver[0] != '\0')
				renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_PRESENTVSYNC);
			if (renderer == nullptr)
				renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
		}
	}
	{
		std::lock_guard<std::mutex> lock(fStateLock);
		fStartState = renderer != nullptr ? kRunning : kFailed;
	}
	fStateChanged.notify_all();
	if (renderer == nullptr) {
		if (window != nullptr)
			SDL_DestroyWindow(window);
		return;
	}
	// Shown only once the watch has the window's connection, so that no
	// one can act on a window whose loss would go unnoticed.
	SDL_ShowWindow(window);
	SDL_StartTextInput();

	// Without vsync, frames are paced to the host's refresh rate by hand.
	SDL_DisplayMode hostMode;
	int refreshRate = 60;
	if (SDL_GetCurrentDisplayMode(SDL_GetWindowDisplayIndex(window), &hostMode) == 0
		&& hostMode.refresh_rate > 0) {
		refreshRate = hostMode.refresh_rate;
	}
	const uint32 frameTicks = (uint32)(1000 / refreshRate);

	SDL_Texture* texture = nullptr;
	int32 textureWidth = 0;
	int32 textureHeight = 0;
	color_space textureSpace = B_NO_COLOR_SPACE;
	uint32 palette[256];
	const color_map* map = system_colors();
	for (int32 i = 0; i < 256; i++) {
		const rgb_color& color = map->color_list[i];
		palette[i] = (uint32)color.red << 16 | (uint32)color.green << 8 | color.blue;
	}

	while (!fQuitting) {
		uint32 frameStart = SDL_GetTicks();

		SDL_Event event;
		while (!fHostWatch.HostGone() && SDL_PollEvent(&event) != 0) {
			fHostWatch.Notice(event);
			if (_IsCloseRequest(event)) {
				if (fClient != nullptr)
					fClient->DisplayQuitRequested();
				continue;
			}
			display_event converted;
			if (fClient != nullptr && ConvertEvent(event, &converted))
				fClient->DisplayEvent(converted);
		}
		if (fQuitting || fHostWatch.HostGone())
			break;

		if (fClient != nullptr)
			fClient->LockScreen();
		{
			std::lock_guard<std::mutex> lock(fScreenLock);
			bool changed = fScreenChanged.exchange(false);
			if (fScreen.IsValid() && (changed || texture == nullptr)) {
				if (texture == nullptr || textureWidth != fScreen.width
					|| textureHeight != fScreen.height || textureSpace != fScreen.space) {
					if (texture != nullptr)
						SDL_DestroyTexture(texture);
					texture = SDL_CreateTexture(renderer, PixelFormatFor(fScreen.space),
						SDL_TEXTUREACCESS_STREAMING, fScreen.width, fScreen.height);
					textureWidth = fScreen.width;
					textureHeight = fScreen.height;
					textureSpace = fScreen.space;
					SDL_SetWindowSize(window, fScreen.width, fScreen.height);
					std::lock_guard<std::mutex> stateLock(fStateLock);
					fHostWidth = fScreen.width;
					fHostHeight = fScreen.height;
				}
			}
			void* pixels = nullptr;
			int pitch = 0;
			if (texture != nullptr && fScreen.IsValid()
				&& SDL_LockTexture(texture, nullptr, &pixels, &pitch) == 0) {
				int32 rowBytes = fScreen.width * PixelFormat::BytesPerPixel(fScreen.space);
				for (int32 y = 0; y < fScreen.height; y++) {
					uint8* target = (uint8*)pixels + (ptrdiff_t)y * pitch;
					const uint8* source = fScreen.RowAt(y);
					if (fScreen.space == B_CMAP8) {
						uint32* row = (uint32*)target;
						for (int32 x = 0; x < fScreen.width; x++)
							row[x] = palette[source[x]];
					} else
						memcpy(target, source, rowBytes);
				}
				SDL_UnlockTexture(texture);
			}
		}
		if (fClient != nullptr)
			fClient->UnlockScreen();

		SDL_RenderClear(renderer);
		if (texture != nullptr)
			SDL_RenderCopy(renderer, texture, nullptr, nullptr);
		SDL_RenderPresent(renderer);
		{
			std::lock_guard<std::mutex> lock(fStateLock);
			fFrames++;
		}
		fStateChanged.notify_all();

		uint32 elapsed = SDL_GetTicks() - frameStart;
		if (elapsed < frameTicks && !fHostWatch.HostGone())
			SDL_WaitEventTimeout(nullptr, (int)(frameTicks - elapsed));
	}

	if (fHostWatch.HostGone()) {
		// What SDL holds of the window stays with it: freeing it would
		// call on a window or connection that is no more.
		_WaitOutHostLoss();
	} else {
		SDL_StopTextInput();
		if (texture != nullptr)
			SDL_DestroyTexture(texture);
		SDL_DestroyRenderer(renderer);
		SDL_DestroyWindow(window);
	}
	// SDL's video stays up until the process ends: shutting it down would
	// unload the host's libraries with memory of theirs still held, and a
	// later Start() finds it ready.
	{
		std::lock_guard<std::mutex> lock(fStateLock);
		fStartState = kFailed;
	}
	fStateChanged.notify_all();
}
