#ifndef _DIRECT_WINDOW_H
#define _DIRECT_WINDOW_H

#include <memory>

#include <GraphicsDefs.h>
#include <Region.h>
#include <Screen.h>
#include <Window.h>

namespace BPrivate {
class DirectAccess;
}

typedef enum {
	B_DIRECT_MODE_MASK = 15,

	B_DIRECT_START = 0,
	B_DIRECT_STOP = 1,
	B_DIRECT_MODIFY = 2,

	B_CLIPPING_MODIFIED = 16,
	B_BUFFER_RESIZED = 32,
	B_BUFFER_MOVED = 64,
	B_BUFFER_RESET = 128
} direct_buffer_state;

typedef enum { B_MODE_CHANGED = 1, B_DRIVER_CHANGED = 2 } direct_driver_state;

// What a direct window is told of its piece of the screen: valid only
// during DirectConnected. The clip list holds clip_list_count entries, in
// screen coordinates, sorted top to bottom and left to right.
typedef struct {
	direct_buffer_state buffer_state;
	direct_driver_state driver_state;
	void* bits;
	void* pci_bits;
	int32 bytes_per_row;
	uint32 bits_per_pixel;
	color_space pixel_format;
	buffer_layout layout;
	buffer_orientation orientation;
	uint32 _reserved[9];
	uint32 _dd_type_;
	uint32 _dd_token_;
	uint32 clip_list_count;
	clipping_rect window_bounds;
	clipping_rect clip_bounds;
	clipping_rect clip_list[1];
} direct_buffer_info;

// A window whose content someone paints straight into the frame buffer.
// The window server calls DirectConnected on a thread of the window's own,
// and changes neither the frame buffer nor the window's place nor what is
// visible of it until the call returns (or has taken longer than three
// seconds).
class BDirectWindow : public BWindow {
public:
	BDirectWindow(BRect frame, const char* title, window_type type, uint32 flags,
		uint32 workspace = B_CURRENT_WORKSPACE);
	BDirectWindow(BRect frame, const char* title, window_look look, window_feel feel, uint32 flags,
		uint32 workspace = B_CURRENT_WORKSPACE);
	~BDirectWindow() override;

	// Returns once the window's start notice has been handled.
	void Show() override;
	void Hide() override;
	void Quit() override;

	virtual void DirectConnected(direct_buffer_info* info);
	// Only during DirectConnected, on its thread: the visible region, each
	// rectangle moved by minus origin (or unmoved without one).
	status_t GetClippingRegion(BRegion* region, BPoint* origin = nullptr) const;
	// Full screen: the whole screen, without decorations and in front of
	// every ordinary window; back to the frame, look and feel it had.
	status_t SetFullScreen(bool enable);
	bool IsFullScreen() const;

	static bool SupportsWindowMode(screen_id id = { 0 });

private:
	friend class BPrivate::DirectAccess;

	void _InitDirect();
	void _StopDirect();

	std::shared_ptr<BPrivate::DirectAccess> fDirect;
	bool fFullScreen;
	// What it had before full screen.
	BRect fWindowedFrame;
	window_look fWindowedLook;
	window_feel fWindowedFeel;
};

#endif
