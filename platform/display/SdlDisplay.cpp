#include "SdlDisplay.h"

#include <SDL.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include <string>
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
	  fScreenChanged(true),
	  fWakePending(false),
	  fRaiseRequested(false),
	  fHostReleased(false),
	  fWindow(nullptr),
	  fRenderer(nullptr),
	  fTexture(nullptr),
	  fSharesScreen(false),
	  fSharedPresented(false),
	  fScreensSet(0),
	  fScreenFollowed(-1),
	  fOverlayFrame { 0, 0, -1, -1 },
	  fOverlayPart { 0, 0, -1, -1 },
	  fRefreshPeriod(1000000 / 60),
	  fNextPresent(0),
	  fStartState(kStarting),
	  fHostWidth(0),
	  fHostHeight(0),
	  fTextReported(false)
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
		std::lock_guard<std::mutex> lock(fWakeLock);
		fHostReleased = false;
	}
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
	_Wake();
	status_t result;
	wait_for_thread(fThread, &result);
	fThread = -1;
}


status_t
SdlDisplay::SetScreen(const PixelBuffer& screen)
{
	// Flagged before the damage wakes the thread, so that it sees both.
	fScreensSet++;
	fScreenChanged = true;
	return DisplayBackend::SetScreen(screen);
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


void
SdlDisplay::Raise()
{
	// Host windows are only touched on the display's own thread.
	fRaiseRequested = true;
	_Wake();
}


void
SdlDisplay::_DamageArrived()
{
	// One wake-up per quiet spell is enough: the thread looks at all the
	// damage there is once it runs.
	if (!fWakePending.exchange(true))
		_Wake();
}


void
SdlDisplay::_Wake()
{
	if (fHostWait.WakesInProcess()) {
		fHostWait.Wake();
		return;
	}
	std::lock_guard<std::mutex> lock(fWakeLock);
	if (fHostReleased || fHostWatch.HostGone())
		return;
	SDL_Event wake;
	memset(&wake, 0, sizeof(wake));
	wake.type = SDL_USEREVENT;
	SDL_PushEvent(&wake);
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
	bool opened = _OpenWindow();
	{
		std::lock_guard<std::mutex> lock(fStateLock);
		fStartState = opened ? kRunning : kFailed;
	}
	fStateChanged.notify_all();
	if (!opened)
		return;

	while (!fQuitting && !fHostWatch.HostGone()) {
		_HandleEvents(_WaitTimeout());
		if (fQuitting || fHostWatch.HostGone())
			break;
		if (fRaiseRequested.exchange(false)) {
			SDL_ShowWindow(fWindow);
			SDL_RaiseWindow(fWindow);
		}
		if (fScreenChanged.exchange(false))
			_FollowScreen();
		if (_HasDamage() && system_time() >= fNextPresent)
			_Present();
	}

	{
		// No thread wakes this one through the host from here on.
		std::lock_guard<std::mutex> lock(fWakeLock);
		fHostReleased = true;
	}
	if (fHostWatch.HostGone()) {
		// What SDL holds of the window stays with it: freeing it would
		// call on a window or connection that is no more.
		_WaitOutHostLoss();
	} else
		_CloseWindow();
	{
		std::lock_guard<std::mutex> lock(fStateLock);
		fStartState = kFailed;
	}
	fStateChanged.notify_all();
}


bool
SdlDisplay::_OpenWindow()
{
	SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
	SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
	// A window surface goes straight to the host (shared-memory images
	// under X11) rather than through OpenGL, which under a virtual X server
	// is a software rasteriser. An environment setting of SDL's own wins.
	SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
	if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
		return false;

	// SDL's drivers that show nothing are no display, unless asked for by
	// name. Such a driver is shut down again, so that a later Start() with
	// a display there chooses afresh instead of finding it up.
	const char* driver = SDL_GetCurrentVideoDriver();
	const char* wanted = getenv("SDL_VIDEODRIVER");
	bool visible = driver != nullptr
		&& ((strcmp(driver, "dummy") != 0 && strcmp(driver, "offscreen") != 0
				&& strcmp(driver, "evdev") != 0)
			|| (wanted != nullptr && strcmp(wanted, driver) == 0));
	if (!visible) {
		SDL_QuitSubSystem(SDL_INIT_VIDEO);
		return false;
	}
	fHostWatch.Prepare();

	PixelBuffer screen = Screen();
	int32 width = screen.IsValid() ? screen.width : kDefaultWidth;
	int32 height = screen.IsValid() ? screen.height : kDefaultHeight;
	fWindow = SDL_CreateWindow(
		"Vix2", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, SDL_WINDOW_HIDDEN);
	if (fWindow == nullptr)
		return false;

	// The window's surface needs no graphics card; a renderer only when
	// SDL_RENDER_DRIVER names one.
	const char* renderDriver = getenv("SDL_RENDER_DRIVER");
	if (renderDriver != nullptr && renderDriver[0] != '\0'
		&& strcmp(renderDriver, "software") != 0) {
		fRenderer = _MakeNamedRenderer(renderDriver);
	}
	if (fRenderer == nullptr && SDL_GetWindowSurface(fWindow) == nullptr)
		fRenderer = SDL_CreateRenderer(fWindow, -1, SDL_RENDERER_SOFTWARE);
	if (fRenderer == nullptr && SDL_GetWindowSurface(fWindow) == nullptr) {
		SDL_DestroyWindow(fWindow);
		fWindow = nullptr;
		return false;
	}
	// Watched only now: for an OpenGL renderer, and for the surface when
	// SDL_FRAMEBUFFER_ACCELERATION sends it through one, SDL makes the host
	// window again, and the first one's end is not the window going away.
	fHostWatch.Watch(fWindow);
	fHostWatch.OnConnectionLost(&_ConnectionLost, this);
	// On the window SDL made last.
	fHostWait.Prepare(fWindow);
	_SetWindowIcon();

	SDL_DisplayMode hostMode;
	if (SDL_GetCurrentDisplayMode(SDL_GetWindowDisplayIndex(fWindow), &hostMode) == 0
		&& hostMode.refresh_rate > 0) {
		fRefreshPeriod = 1000000 / hostMode.refresh_rate;
	}
	// Shown only once the watch has the window's connection, so that no
	// one can act on a window whose loss would go unnoticed.
	SDL_ShowWindow(fWindow);
	SDL_StartTextInput();
	return true;
}


SDL_Renderer*
SdlDisplay::_MakeNamedRenderer(const char* name)
{
	// SDL takes the first renderer that works when the one named does not.
	SDL_Renderer* renderer = SDL_CreateRenderer(fWindow, -1, SDL_RENDERER_PRESENTVSYNC);
	SDL_RendererInfo info;
	if (renderer != nullptr && SDL_GetRendererInfo(renderer, &info) == 0
		&& strcasecmp(info.name, name) == 0)
		return renderer;
	std::string reason = renderer == nullptr ? SDL_GetError() : "";
	if (renderer != nullptr)
		SDL_DestroyRenderer(renderer);
	std::string known;
	for (int i = 0; i < SDL_GetNumRenderDrivers(); i++) {
		if (SDL_GetRenderDriverInfo(i, &info) == 0)
			known += std::string(known.empty() ? "" : ", ") + info.name;
	}
	fprintf(stderr,
		"vix2: SDL_RENDER_DRIVER: SDL cannot show the screen through \"%s\" here%s%s%s (it has "
		"%s); the window's own surface is used\n",
		name, reason.empty() ? "" : " (", reason.c_str(), reason.empty() ? "" : ")", known.c_str());
	return nullptr;
}


// The program's own icon on the host window, for the host's task bar and
// window switcher.
void
SdlDisplay::_SetWindowIcon()
{
	PixelBuffer icon = fClient != nullptr ? fClient->HostIcon() : PixelBuffer();
	if (!icon.IsValid() || icon.space != B_CMAP8)
		return;
	SDL_Surface* surface
		= SDL_CreateRGBSurfaceWithFormat(0, icon.width, icon.height, 32, SDL_PIXELFORMAT_ARGB8888);
	if (surface == nullptr)
		return;
	const color_map* palette = system_colors();
	for (int32 y = 0; y < icon.height; y++) {
		const uint8* source = icon.RowAt(y);
		uint32* target = (uint32*)((uint8*)surface->pixels + (ptrdiff_t)y * surface->pitch);
		for (int32 x = 0; x < icon.width; x++) {
			const rgb_color& color = palette->color_list[source[x]];
			target[x] = source[x] == B_TRANSPARENT_MAGIC_CMAP8
				? 0
				: 0xff000000 | (uint32)color.red << 16 | (uint32)color.green << 8 | color.blue;
		}
	}
	SDL_SetWindowIcon(fWindow, surface);
	SDL_FreeSurface(surface);
}


void
SdlDisplay::_CloseWindow()
{
	SDL_StopTextInput();
	{
		std::lock_guard<std::mutex> lock(fPresentLock);
		_ForgetPicture();
		fHostPicture = PixelBuffer();
		fShared.Detach();
		fSharesScreen = false;
		fSharedPresented = false;
	}
	if (fTexture != nullptr)
		SDL_DestroyTexture(fTexture);
	fTexture = nullptr;
	if (fRenderer != nullptr)
		SDL_DestroyRenderer(fRenderer);
	fRenderer = nullptr;
	SDL_DestroyWindow(fWindow);
	fWindow = nullptr;
	// SDL's video stays up until the process ends: shutting it down would
	// unload the host's libraries with memory of theirs still held, and a
	// later Start() finds it ready.
}


// Milliseconds to wait for host events: until the next refresh when there
// is something to show, for ever (until woken) when there is not.
int
SdlDisplay::_WaitTimeout() const
{
	if (!_HasDamage() && !fScreenChanged)
		return -1;
	bigtime_t left = fNextPresent - system_time();
	if (left <= 0)
		return 0;
	return (int)((left + 999) / 1000);
}


void
SdlDisplay::_HandleEvents(int timeout)
{
	// A broken connection keeps SDL's wait spinning without an event: the
	// watch is looked at now and then however quiet the screen is.
	const int kHostCheckPeriod = 250;
	if (fHostWatch.Watching() && (timeout < 0 || timeout > kHostCheckPeriod))
		timeout = kHostCheckPeriod;
	SDL_Event event;
	int got = fHostWait.NextEvent(&event, timeout) ? 1 : 0;
	// Whatever wakes us from now on is looked at on the next turn.
	fWakePending = false;
	while (got != 0 && !fHostWatch.HostGone()) {
		fHostWatch.Notice(event);
		if (fHostWatch.HostGone())
			break;
		if (_IsCloseRequest(event)) {
			if (fClient != nullptr)
				fClient->DisplayQuitRequested();
		} else if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_EXPOSED) {
			// The host lost what it showed of the window.
			Invalidate(Screen().Bounds());
		} else {
			bool echo = event.type == SDL_TEXTINPUT && fTextReported;
			display_event converted;
			if (fClient != nullptr && !echo && ConvertEvent(event, &converted))
				fClient->DisplayEvent(converted);
		}
		// Other events (the window system's own, the window's, the mouse's)
		// may come between a key-down and its text.
		if (event.type == SDL_KEYDOWN || event.type == SDL_KEYUP || event.type == SDL_TEXTINPUT)
			fTextReported = ReportsItsText(event);
		got = SDL_PollEvent(&event);
	}
}


bool
SdlDisplay::ReportsItsText(const SDL_Event& keyDown)
{
	display_event converted;
	if (keyDown.type != SDL_KEYDOWN || !ConvertEvent(keyDown, &converted))
		return false;
	char byte = converted.bytes[0];
	return byte >= 0x20 && byte < 0x7f;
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


void
SdlDisplay::_ConnectionLost(void* data)
{
	SdlDisplay* display = (SdlDisplay*)data;
	if (find_thread(nullptr) == display->fThread)
		display->_EndOnLostConnection();
}


// The connection to the host's display broke inside an SDL call on this
// thread. SDL would go on with what it had read of the dead connection
// and may fall over it, so the thread never returns there: it asks for
// the ordinary quit, says it has ended, and leaves, its stack unwound and
// every lock on it let go, so that the quit never waits for one.
void
SdlDisplay::_EndOnLostConnection()
{
	{
		std::lock_guard<std::mutex> lock(fWakeLock);
		fHostReleased = true;
	}
	fprintf(stderr, "vix2: the host window or its display went away; quitting\n");
	if (fClient != nullptr)
		fClient->DisplayQuitRequested();
	{
		std::lock_guard<std::mutex> lock(fStateLock);
		fStartState = kFailed;
	}
	fStateChanged.notify_all();
	exit_thread(0);
}


// After a mode change: the window takes the screen's size, and the
// picture the host is given is made anew.
void
SdlDisplay::_FollowScreen()
{
	int64 screensSet = fScreensSet;
	PixelBuffer screen = Screen();
	if (!screen.IsValid())
		return;
	SDL_SetWindowSize(fWindow, screen.width, screen.height);
	{
		std::lock_guard<std::mutex> lock(fStateLock);
		fHostWidth = screen.width;
		fHostHeight = screen.height;
	}
	std::lock_guard<std::mutex> lock(fPresentLock);
	_ForgetPicture();
	fHostPicture = PixelBuffer();
	fSharedPresented = false;
	fScreenFollowed = screensSet;
	fOverlayPart = clipping_rect { 0, 0, -1, -1 };
	bool attached;
	if (fRenderer == nullptr && _MayShareScreen() && fShared.Attach(fWindow, screen)) {
		fSharesScreen = true;
		attached = true;
	} else {
		fShared.Detach();
		fSharesScreen = false;
		attached = fRenderer != nullptr ? _AttachTexture(screen) : _AttachSurface();
	}
	if (!attached)
		fScreenChanged = true;
	Invalidate(screen.Bounds());
}


// SDL_FRAMEBUFFER_ACCELERATION asks SDL to show the window's surface
// through a renderer; the frame buffer then goes that way.
bool
SdlDisplay::_MayShareScreen() const
{
	const char* acceleration = getenv("SDL_FRAMEBUFFER_ACCELERATION");
	return acceleration == nullptr || acceleration[0] == '\0' || strcmp(acceleration, "0") == 0
		|| strcasecmp(acceleration, "false") == 0;
}


bool
SdlDisplay::_AttachSurface()
{
	SDL_Surface* surface = SDL_GetWindowSurface(fWindow);
	if (surface == nullptr)
		return false;
	color_space space;
	switch (surface->format->format) {
		case SDL_PIXELFORMAT_RGB888:
		case SDL_PIXELFORMAT_ARGB8888:
			space = B_RGB32;
			break;
		case SDL_PIXELFORMAT_RGB565:
			space = B_RGB16;
			break;
		case SDL_PIXELFORMAT_RGB555:
			space = B_RGB15;
			break;
		default:
			// A host picture the painter cannot draw: through a renderer.
			fRenderer = SDL_CreateRenderer(fWindow, -1, SDL_RENDERER_SOFTWARE);
			return fRenderer != nullptr && _AttachTexture(Screen());
	}
	fHostPicture = PixelBuffer { surface->pixels, surface->pitch, surface->w, surface->h, space };
	return fHostPicture.IsValid();
}


bool
SdlDisplay::_AttachTexture(const PixelBuffer& screen)
{
	if (fTexture != nullptr)
		SDL_DestroyTexture(fTexture);
	fTexture = SDL_CreateTexture(fRenderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
		screen.width, screen.height);
	if (fTexture == nullptr)
		return false;
	fStaging.assign((size_t)screen.width * screen.height, 0);
	fHostPicture
		= PixelBuffer { fStaging.data(), screen.width * 4, screen.width, screen.height, B_RGB32 };
	return true;
}


void
SdlDisplay::_Present()
{
	fNextPresent = system_time() + fRefreshPeriod;
	if (fSharesScreen)
		_PresentShared();
	else if (fRenderer != nullptr)
		_PresentToTexture();
	else
		_PresentToSurface();
}


// The damaged rectangles straight from the frame buffer, but for the
// pointer's frame: that goes from an overlay of the screen's pixels with
// the pointer over them, so that it never flickers.
void
SdlDisplay::_PresentShared()
{
	std::lock_guard<std::mutex> lock(fPresentLock);
	BRegion damage;
	if (!_TakeDamage(&damage))
		return;
	clipping_rect frame;
	clipping_rect onScreen;
	bool pointer = _PointerFrame(&frame, &onScreen);
	BRegion direct = damage;
	if (pointer)
		direct.Exclude(onScreen);
	fShared.Put(direct);
	if (!pointer)
		fOverlayPart = clipping_rect { 0, 0, -1, -1 };
	else if (damage.Intersects(onScreen)) {
		fOverlay = fShared.NextOverlay();
		_ComposePointer(fOverlay, frame);
		fShared.PutOverlay(frame, onScreen);
		fOverlayFrame = frame;
		fOverlayPart = onScreen;
	}
	fShared.Flush();
	fSharedPresented = true;
	_Presented(PixelBuffer());
}


status_t
SdlDisplay::_ShownColorAt(int32 x, int32 y, rgb_color* color) const
{
	if (!fSharesScreen)
		return DisplayBackend::_ShownColorAt(x, y, color);
	// What a change not yet put, or another screen's, left on the host is
	// not known.
	if (!fSharedPresented || fScreenFollowed != fScreensSet)
		return B_NO_INIT;
	if (_IsDamaged(x, y))
		return B_NO_INIT;
	if (x >= fOverlayPart.left && x <= fOverlayPart.right && y >= fOverlayPart.top
		&& y <= fOverlayPart.bottom) {
		int32 pixelSize = PixelFormat::BytesPerPixel(fOverlay.space);
		*color = PixelFormat::ColorAt(fOverlay.space,
			fOverlay.RowAt(y - fOverlayFrame.top) + (x - fOverlayFrame.left) * pixelSize);
		return B_OK;
	}
	return _ScreenColorAt(x, y, color) ? B_OK : B_BAD_VALUE;
}


void
SdlDisplay::_PresentToSurface()
{
	std::lock_guard<std::mutex> lock(fPresentLock);
	BRegion presented;
	if (!fHostPicture.IsValid() || !_PresentOnto(fHostPicture, &presented))
		return;
	fRects.resize(presented.CountRects());
	for (int32 i = 0; i < presented.CountRects(); i++) {
		clipping_rect rect = presented.RectAtInt(i);
		fRects[i] = SDL_Rect { rect.left, rect.top, rect.right - rect.left + 1,
			rect.bottom - rect.top + 1 };
	}
	SDL_UpdateWindowSurfaceRects(fWindow, fRects.data(), (int)fRects.size());
	_Presented(fHostPicture);
}


void
SdlDisplay::_PresentToTexture()
{
	std::lock_guard<std::mutex> lock(fPresentLock);
	BRegion presented;
	if (!fHostPicture.IsValid() || !_PresentOnto(fHostPicture, &presented))
		return;
	for (int32 i = 0; i < presented.CountRects(); i++) {
		clipping_rect rect = presented.RectAtInt(i);
		SDL_Rect area
			= { rect.left, rect.top, rect.right - rect.left + 1, rect.bottom - rect.top + 1 };
		SDL_UpdateTexture(fTexture, &area, fHostPicture.RowAt(rect.top) + rect.left * 4,
			fHostPicture.bytesPerRow);
	}
	SDL_RenderCopy(fRenderer, fTexture, nullptr, nullptr);
	SDL_RenderPresent(fRenderer);
	_Presented(fHostPicture);
}
