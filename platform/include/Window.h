#ifndef _WINDOW_H
#define _WINDOW_H

#include <memory>
#include <vector>

#include <InterfaceDefs.h>
#include <Looper.h>
#include <Rect.h>

class BButton;
class BMessage;
class BView;

namespace BPrivate {
struct WindowPrivate;
class MenuWindow;
}

enum window_type {
	B_UNTYPED_WINDOW = 0,
	B_TITLED_WINDOW = 1,
	B_MODAL_WINDOW = 3,
	B_DOCUMENT_WINDOW = 11,
	B_BORDERED_WINDOW = 20,
	B_FLOATING_WINDOW = 21
};

enum window_look {
	B_BORDERED_WINDOW_LOOK = 20,
	B_NO_BORDER_WINDOW_LOOK = 19,
	B_TITLED_WINDOW_LOOK = 1,
	B_DOCUMENT_WINDOW_LOOK = 11,
	B_MODAL_WINDOW_LOOK = 3,
	B_FLOATING_WINDOW_LOOK = 7
};

enum window_feel {
	B_NORMAL_WINDOW_FEEL = 0,
	B_MODAL_SUBSET_WINDOW_FEEL = 2,
	B_MODAL_APP_WINDOW_FEEL = 1,
	B_MODAL_ALL_WINDOW_FEEL = 3,
	B_FLOATING_SUBSET_WINDOW_FEEL = 5,
	B_FLOATING_APP_WINDOW_FEEL = 4,
	B_FLOATING_ALL_WINDOW_FEEL = 6
};

enum window_alignment { B_BYTE_ALIGNMENT = 0, B_PIXEL_ALIGNMENT = 1 };

// Window flags.
enum {
	B_NOT_MOVABLE = 0x00000001,
	B_NOT_CLOSABLE = 0x00000020,
	B_NOT_ZOOMABLE = 0x00000040,
	B_NOT_MINIMIZABLE = 0x00004000,
	B_NOT_RESIZABLE = 0x00000002,
	B_NOT_H_RESIZABLE = 0x00000004,
	B_NOT_V_RESIZABLE = 0x00000008,
	B_AVOID_FRONT = 0x00000080,
	B_AVOID_FOCUS = 0x00002000,
	B_WILL_ACCEPT_FIRST_CLICK = 0x00000010,
	B_OUTLINE_RESIZE = 0x00001000,
	B_NO_WORKSPACE_ACTIVATION = 0x00000100,
	B_NOT_ANCHORED_ON_ACTIVATE = 0x00020000,
	B_ASYNCHRONOUS_CONTROLS = 0x00080000,
	B_QUIT_ON_WINDOW_CLOSE = 0x00100000
};

#define B_CURRENT_WORKSPACE 0
#define B_ALL_WORKSPACES 0xffffffff

// A window on the screen: a looper with its own thread (started by the
// first Show()) whose views draw into the frame buffer. A new window is
// hidden and locked by the thread that made it, which may add views before
// showing it. Quit() hides the window and deletes it.
class BWindow : public BLooper {
public:
	BWindow(BRect frame, const char* title, window_type type, uint32 flags,
		uint32 workspace = B_CURRENT_WORKSPACE);
	BWindow(BRect frame, const char* title, window_look look, window_feel feel, uint32 flags,
		uint32 workspace = B_CURRENT_WORKSPACE);
	~BWindow() override;

	void Quit() override;
	void Close() { Quit(); }

	void AddChild(BView* child, BView* before = nullptr);
	bool RemoveChild(BView* child);
	int32 CountChildren() const;
	BView* ChildAt(int32 index) const;
	BView* FindView(const char* viewName) const;
	BView* FindView(BPoint point) const;
	BView* CurrentFocus() const;

	void DispatchMessage(BMessage* message, BHandler* handler) override;
	void MessageReceived(BMessage* message) override;
	virtual void FrameMoved(BPoint newPosition);
	virtual void WorkspacesChanged(uint32 oldWorkspaces, uint32 newWorkspaces);
	virtual void WorkspaceActivated(int32 workspace, bool state);
	virtual void FrameResized(float newWidth, float newHeight);
	virtual void Minimize(bool minimize);
	virtual void Zoom(BPoint origin, float width, float height);
	void Zoom();
	virtual void ScreenChanged(BRect screenSize, color_space depth);
	virtual void WindowActivated(bool state);
	virtual void MenusBeginning();
	virtual void MenusEnded();
	bool QuitRequested() override;
	thread_id Run() override;

	virtual void Show();
	virtual void Hide();
	bool IsHidden() const;
	bool IsMinimized() const;

	void Activate(bool active = true);
	bool IsActive() const;
	bool IsFront() const;

	void MoveBy(float dx, float dy);
	void MoveTo(BPoint point);
	void MoveTo(float x, float y);
	void ResizeBy(float dx, float dy);
	void ResizeTo(float width, float height);
	void SetSizeLimits(float minWidth, float maxWidth, float minHeight, float maxHeight);
	void GetSizeLimits(float* minWidth, float* maxWidth, float* minHeight, float* maxHeight);
	void SetZoomLimits(float maxWidth, float maxHeight);

	// The content area in screen coordinates, and in its own.
	BRect Frame() const;
	// The frame with the border and the tab around it.
	BRect DecoratorFrame() const;
	BRect Bounds() const;

	const char* Title() const;
	void SetTitle(const char* title);

	status_t SetLook(window_look look);
	window_look Look() const;
	status_t SetFeel(window_feel feel);
	window_feel Feel() const;
	status_t SetFlags(uint32 flags);
	uint32 Flags() const;
	window_type Type() const;
	status_t SetType(window_type type);

	void SetWorkspaces(uint32 workspaces);
	uint32 Workspaces() const;

	// Every later move and resize keeps the content's left edge on a
	// multiple of horizontal (plus its offset) and its width in pixels on a
	// multiple of width (plus its offset), and likewise vertically; 0 or 1
	// leaves a direction free.
	status_t SetWindowAlignment(window_alignment mode, int32 h, int32 hOffset = 0, int32 width = 0,
		int32 widthOffset = 0, int32 v = 0, int32 vOffset = 0, int32 height = 0,
		int32 heightOffset = 0);
	status_t GetWindowAlignment(window_alignment* mode = nullptr, int32* h = nullptr,
		int32* hOffset = nullptr, int32* width = nullptr, int32* widthOffset = nullptr,
		int32* v = nullptr, int32* vOffset = nullptr, int32* height = nullptr,
		int32* heightOffset = nullptr) const;

	void SetPulseRate(bigtime_t rate);
	bigtime_t PulseRate() const;

	// The command key with key posts message (owned by the window from now
	// on) to target, or to the window; a null message removes a shortcut.
	void AddShortcut(uint32 key, uint32 modifiers, BMessage* message);
	void AddShortcut(uint32 key, uint32 modifiers, BMessage* message, BHandler* target);
	void RemoveShortcut(uint32 key, uint32 modifiers);
	bool HasShortcut(uint32 key, uint32 modifiers);

	void SetDefaultButton(BButton* button);
	BButton* DefaultButton() const;

	bool NeedsUpdate() const;
	void UpdateIfNeeded();
	void DisableUpdates();
	void EnableUpdates();
	void BeginViewTransaction();
	void EndViewTransaction();
	void Flush() const;
	void Sync() const;

	BPoint ConvertToScreen(BPoint point) const;
	void ConvertToScreen(BPoint* point) const;
	BRect ConvertToScreen(BRect rect) const;
	void ConvertToScreen(BRect* rect) const;
	BPoint ConvertFromScreen(BPoint point) const;
	void ConvertFromScreen(BPoint* point) const;
	BRect ConvertFromScreen(BRect rect) const;
	void ConvertFromScreen(BRect* rect) const;

	BHandler* ResolveSpecifier(BMessage* message, int32 index, BMessage* specifier, int32 what,
		const char* property) override;
	status_t GetSupportedSuites(BMessage* data) override;

protected:
	void LoopStarted() override;

private:
	friend class BView;
	friend class BDirectWindow;
	friend struct BPrivate::WindowPrivate;
	friend class BPrivate::MenuWindow;

	void _Init(BRect frame, const char* title, window_look look, window_feel feel, uint32 flags,
		uint32 workspace);
	void _HandleUpdate();
	void _HandleMouse(BMessage* message);
	bool _HandleKeyDown(BMessage* message);
	void _ApplyResize(float width, float height);
	void _SetFocus(BView* view, bool notify);
	void _ViewRemoved(BView* view);
	void _SetMouseTracker(BView* view);
	int32 _Token() const;
	void _RemoveFromServer();
	// Out of the application's window list, once.
	void _Unlist();
	void _StopPulse();
	void _StartPulse();
	static int32 _PulseThread(void* data);

	std::unique_ptr<BPrivate::WindowPrivate> fPrivate;
	BView* fTopView;
	BView* fFocus;
	BButton* fDefaultButton;
};

#endif
