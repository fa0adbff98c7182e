#ifndef _VIEW_H
#define _VIEW_H

#include <memory>
#include <vector>

#include <Font.h>
#include <GraphicsDefs.h>
#include <Handler.h>
#include <InterfaceDefs.h>
#include <Rect.h>
#include <Region.h>

class BMessage;
class BBitmap;
class BScrollBar;
class BScrollView;
class BWindow;

namespace BPrivate {
struct ViewState;
}

// Resizing modes: how each edge follows its parent's when the parent
// changes size. Four nibbles, for the top, left, bottom and right edges.
enum { _VIEW_TOP_ = 1, _VIEW_LEFT_ = 2, _VIEW_BOTTOM_ = 3, _VIEW_RIGHT_ = 4, _VIEW_CENTER_ = 5 };

// Packs one edge value into each nibble, so a value must fit in four bits; 0 leaves that edge
// without a rule. B_FOLLOW_ALL comes out as 0x1234.
inline constexpr uint32
_rule_(uint32 top, uint32 left, uint32 bottom, uint32 right)
{
	return top << 12 | left << 8 | bottom << 4 | right;
}

#define B_FOLLOW_NONE 0
#define B_FOLLOW_ALL_SIDES _rule_(_VIEW_TOP_, _VIEW_LEFT_, _VIEW_BOTTOM_, _VIEW_RIGHT_)
#define B_FOLLOW_ALL B_FOLLOW_ALL_SIDES
// A mode for one axis leaves the other axis's nibbles 0, so one of each can be combined with |:
// B_FOLLOW_LEFT (0x0202) | B_FOLLOW_TOP (0x1010) is 0x1212. Two modes of the same axis cannot:
// B_FOLLOW_LEFT | B_FOLLOW_RIGHT is 0x0606, not B_FOLLOW_LEFT_RIGHT's 0x0204.
#define B_FOLLOW_LEFT _rule_(0, _VIEW_LEFT_, 0, _VIEW_LEFT_)
#define B_FOLLOW_RIGHT _rule_(0, _VIEW_RIGHT_, 0, _VIEW_RIGHT_)
// The two edges follow different sides, so a parent that grows 10 wider makes the view 10 wider;
// B_FOLLOW_RIGHT would move it by 10 and keep its width.
#define B_FOLLOW_LEFT_RIGHT _rule_(0, _VIEW_LEFT_, 0, _VIEW_RIGHT_)
#define B_FOLLOW_H_CENTER _rule_(0, _VIEW_CENTER_, 0, _VIEW_CENTER_)
#define B_FOLLOW_TOP _rule_(_VIEW_TOP_, 0, _VIEW_TOP_, 0)
#define B_FOLLOW_BOTTOM _rule_(_VIEW_BOTTOM_, 0, _VIEW_BOTTOM_, 0)
#define B_FOLLOW_TOP_BOTTOM _rule_(_VIEW_TOP_, 0, _VIEW_BOTTOM_, 0)
#define B_FOLLOW_V_CENTER _rule_(_VIEW_CENTER_, 0, _VIEW_CENTER_, 0)

// View flags.
enum {
	// This uses bit 31, which a signed 32-bit integer shows as a negative number, so flags are
	// carried in uint32.
	B_FULL_UPDATE_ON_RESIZE = 0x80000000u,
	B_WILL_DRAW = 0x20000000,
	B_PULSE_NEEDED = 0x10000000,
	B_NAVIGABLE_JUMP = 0x08000000,
	B_FRAME_EVENTS = 0x04000000,
	B_NAVIGABLE = 0x02000000,
	B_SUBPIXEL_PRECISE = 0x01000000,
	B_DRAW_ON_CHILDREN = 0x00800000,
	B_INPUT_METHOD_AWARE = 0x00400000
};

// "be:transit" of B_MOUSE_MOVED.
enum { B_ENTERED_VIEW = 0, B_INSIDE_VIEW, B_EXITED_VIEW, B_OUTSIDE_VIEW };

// SetMouseEventMask.
enum { B_POINTER_EVENTS = 0x00000001, B_KEYBOARD_EVENTS = 0x00000002 };

// Bits for the options argument. They overlap the mask bits above (B_LOCK_WINDOW_FOCUS and
// B_POINTER_EVENTS are both 1), so swapped arguments compile without complaint.
enum {
	B_LOCK_WINDOW_FOCUS = 0x00000001,
	B_SUSPEND_VIEW_FOCUS = 0x00000002,
	B_NO_POINTER_HISTORY = 0x00000004
};

// A rectangle of the window's content with drawing, input and children.
// Drawing goes straight into the frame buffer, clipped to what can be seen
// of the view (inside Draw also to the part being updated). Every call is
// made with the window locked.
class BView : public BHandler {
public:
	BView(BRect frame, const char* name, uint32 resizingMode, uint32 flags);
	~BView() override;

	virtual void AttachedToWindow();
	virtual void AllAttached();
	virtual void DetachedFromWindow();
	virtual void AllDetached();

	void MessageReceived(BMessage* message) override;

	void AddChild(BView* child, BView* before = nullptr);
	bool RemoveChild(BView* child);
	int32 CountChildren() const;
	BView* ChildAt(int32 index) const;
	BView* NextSibling() const;
	BView* PreviousSibling() const;
	bool RemoveSelf();

	// Null while the view is in no window, so code that can run before AttachedToWindow() has to
	// check.
	BWindow* Window() const;
	BView* Parent() const;
	BView* FindView(const char* name) const;

	// Drawing outside the updated part is clipped anyway; updateRect lets an override skip work
	// that would not show.
	virtual void Draw(BRect updateRect);
	virtual void MouseDown(BPoint where);
	virtual void MouseUp(BPoint where);
	// code is one of the transit values above, so B_EXITED_VIEW is the place to undo what
	// B_ENTERED_VIEW set up.
	virtual void MouseMoved(BPoint where, uint32 code, const BMessage* dragMessage);
	virtual void WindowActivated(bool state);
	virtual void KeyDown(const char* bytes, int32 numBytes);
	virtual void KeyUp(const char* bytes, int32 numBytes);
	virtual void Pulse();
	virtual void FrameMoved(BPoint newPosition);
	virtual void FrameResized(float newWidth, float newHeight);
	virtual void MakeFocus(bool focusState = true);
	bool IsFocus() const;

	void GetMouse(BPoint* location, uint32* buttons, bool checkMessageQueue = true);
	status_t SetMouseEventMask(uint32 mask, uint32 options = 0);

	void ConvertToScreen(BPoint* point) const;
	BPoint ConvertToScreen(BPoint point) const;
	void ConvertFromScreen(BPoint* point) const;
	BPoint ConvertFromScreen(BPoint point) const;
	void ConvertToScreen(BRect* rect) const;
	BRect ConvertToScreen(BRect rect) const;
	void ConvertFromScreen(BRect* rect) const;
	BRect ConvertFromScreen(BRect rect) const;
	// The pointer forms convert in place, the others return the result. With a frame starting at
	// (10, 20) and bounds at (0, 0), the point (3, 4) becomes (13, 24) in the parent.
	void ConvertToParent(BPoint* point) const;
	BPoint ConvertToParent(BPoint point) const;
	void ConvertFromParent(BPoint* point) const;
	BPoint ConvertFromParent(BPoint point) const;
	void ConvertToParent(BRect* rect) const;
	BRect ConvertToParent(BRect rect) const;
	void ConvertFromParent(BRect* rect) const;
	BRect ConvertFromParent(BRect rect) const;

	// Bounds() is in the view's own coordinates, Frame() in its parent's.
	BRect Bounds() const;
	BRect Frame() const;
	void GetClippingRegion(BRegion* region) const;

	uint32 Flags() const;
	// Replaces the whole set; to add one flag, pass Flags() | flag.
	void SetFlags(uint32 flags);
	uint32 ResizingMode() const;
	void SetResizingMode(uint32 mode);

	void MoveBy(float dx, float dy);
	void MoveTo(BPoint where);
	void MoveTo(float x, float y);
	void ResizeBy(float dx, float dy);
	void ResizeTo(float width, float height);
	virtual void GetPreferredSize(float* width, float* height);
	virtual void ResizeToPreferred();

	// Moves the view's contents so that where is at the frame's top-left
	// corner: Bounds() starts there. The scroll bars that scroll the view
	// follow.
	virtual void ScrollTo(BPoint where);
	void ScrollTo(float x, float y);
	void ScrollBy(float dx, float dy);
	// The scroll bar of that direction that scrolls this view, or null.
	BScrollBar* ScrollBar(orientation direction) const;
	// Told when a scroll view takes this view as its target.
	virtual void TargetedByScrollView(BScrollView* scrollView);

	virtual void Show();
	virtual void Hide();
	bool IsHidden() const;
	bool IsHidden(const BView* looking) const;

	void SetViewColor(rgb_color color);
	void SetViewColor(uint8 r, uint8 g, uint8 b, uint8 a = 255);
	rgb_color ViewColor() const;
	void SetHighColor(rgb_color color);
	void SetHighColor(uint8 r, uint8 g, uint8 b, uint8 a = 255);
	rgb_color HighColor() const;
	void SetLowColor(rgb_color color);
	void SetLowColor(uint8 r, uint8 g, uint8 b, uint8 a = 255);
	rgb_color LowColor() const;
	void SetDrawingMode(drawing_mode mode);
	drawing_mode DrawingMode() const;
	void SetPenSize(float size);
	float PenSize() const;

	// Saves the drawing state for the matching PopState(). Pairs nest, the last saved being the
	// first restored, so changes made in between do not reach later drawing.
	void PushState();
	void PopState();

	void MovePenTo(BPoint point);
	void MovePenTo(float x, float y);
	void MovePenBy(float x, float y);
	BPoint PenLocation() const;

	// Starts at the pen's position, so MovePenTo() comes first. The default pattern paints in the
	// high colour.
	void StrokeLine(BPoint toPoint, ::pattern pattern = B_SOLID_HIGH);
	void StrokeLine(BPoint start, BPoint end, ::pattern pattern = B_SOLID_HIGH);
	void StrokeRect(BRect rect, ::pattern pattern = B_SOLID_HIGH);
	void FillRect(BRect rect, ::pattern pattern = B_SOLID_HIGH);
	void FillRegion(BRegion* region, ::pattern pattern = B_SOLID_HIGH);
	void StrokeRoundRect(
		BRect rect, float xRadius, float yRadius, ::pattern pattern = B_SOLID_HIGH);
	void FillRoundRect(BRect rect, float xRadius, float yRadius, ::pattern pattern = B_SOLID_HIGH);
	void StrokeTriangle(
		BPoint first, BPoint second, BPoint third, ::pattern pattern = B_SOLID_HIGH);
	void FillTriangle(BPoint first, BPoint second, BPoint third, ::pattern pattern = B_SOLID_HIGH);
	void StrokeEllipse(BRect rect, ::pattern pattern = B_SOLID_HIGH);
	void FillEllipse(BRect rect, ::pattern pattern = B_SOLID_HIGH);
	void FillEllipse(BPoint center, float xRadius, float yRadius, ::pattern pattern = B_SOLID_HIGH);

	// Copies the bitmap's pixels into the view, converting its colour
	// space; from sourceRect (in the bitmap) to destinationRect (in the
	// view), scaled to fill it. Drawing is done when the call returns, so the
	// Async forms are the same calls.
	void DrawBitmap(const BBitmap* bitmap, BRect sourceRect, BRect destinationRect);
	// Without a sourceRect the whole bitmap is drawn: a rectangle scales it, a point places its
	// left top corner and keeps its size.
	void DrawBitmap(const BBitmap* bitmap, BRect destinationRect);
	void DrawBitmap(const BBitmap* bitmap, BPoint where);
	// At the pen's position.
	void DrawBitmap(const BBitmap* bitmap);
	void DrawBitmapAsync(const BBitmap* bitmap, BRect sourceRect, BRect destinationRect);
	void DrawBitmapAsync(const BBitmap* bitmap, BRect destinationRect);
	void DrawBitmapAsync(const BBitmap* bitmap, BPoint where);
	void DrawBitmapAsync(const BBitmap* bitmap);

	void DrawString(const char* string);
	// length counts bytes, not characters. In UTF-8 "né" is 3 bytes, and a length of 2 would cut
	// the é in half.
	void DrawString(const char* string, int32 length);
	void DrawString(const char* string, BPoint location);
	void DrawString(const char* string, int32 length, BPoint location);

	// mask selects which attributes are taken from font; the default, with every bit set, takes
	// them all.
	void SetFont(const BFont* font, uint32 mask = 0xffffffff);
	void GetFont(BFont* font) const;
	void SetFontSize(float size);
	// Measured in the view's current font, so set the font first.
	float StringWidth(const char* string) const;
	float StringWidth(const char* string, int32 length) const;
	void GetFontHeight(font_height* height) const;

	// Marks the area for a later update, in which the window has Draw() called.
	void Invalidate();
	void Invalidate(BRect invalRect);
	void Invalidate(const BRegion* invalRegion);

	BHandler* ResolveSpecifier(BMessage* message, int32 index, BMessage* specifier, int32 what,
		const char* property) override;
	status_t GetSupportedSuites(BMessage* data) override;

private:
	friend class BWindow;
	friend class BScrollBar;

	void _Attach(BWindow* window);
	void _Detach();
	void _CallAllAttached();
	void _CallAllDetached();
	void _ParentResized(float dx, float dy);
	bool _IsVisible() const;
	// Where the view's own coordinates begin in its parent's.
	BPoint _OffsetInParent() const;
	void _SetScrollBar(BScrollBar* bar, orientation direction);
	// The view's origin and its visible area in screen coordinates.
	BPoint _ScreenOrigin() const;
	void _VisibleRect(BRegion* region) const;
	void _Fill(const BRegion& shape, ::pattern pattern);
	void _Draw(BRegion* updateRegion);
	BView* _ViewAt(BPoint windowPoint);
	void _Pulse();

	// ViewState is incomplete here, so the constructor and destructor must be defined where it is
	// complete, not inline in this header.
	std::unique_ptr<BPrivate::ViewState> fState;
	BWindow* fWindow;
	BView* fParent;
	// Plain pointers: clearing the vector deletes no child.
	std::vector<BView*> fChildren;
	BRect fFrame;
	uint32 fResizingMode;
	uint32 fFlags;
	// A count, not a flag, so that hiding nests: two Hide() calls take two Show() calls to undo.
	int32 fShowLevel;
	bool fIsTopView;
};

#endif
