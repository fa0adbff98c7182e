#ifndef DECORATOR_H
#define DECORATOR_H

#include <string>

#include <Font.h>
#include <Rect.h>
#include <Region.h>

class Painter;

// The parts of a decoration that input can hit.
enum decorator_part {
	B_DECORATOR_NONE = 0,
	B_DECORATOR_TAB,
	B_DECORATOR_CLOSE,
	B_DECORATOR_ZOOM,
	B_DECORATOR_BORDER,
	B_DECORATOR_RESIZE
};

// The styles of decoration, after the window looks that use them.
enum decorator_style {
	B_DECORATOR_TITLED, // border and tab
	B_DECORATOR_FLOATING, // border and a smaller tab
	B_DECORATOR_BORDERED, // border only (modal and bordered looks)
	B_DECORATOR_NO_BORDER // nothing
};

// The classic frame of one window: geometry, painting and hit testing. A
// value object; the window server keeps one per window and updates it when
// the window's frame, title, look, flags or activation change.
class Decorator {
public:
	Decorator();

	// The style a window look (B_TITLED_WINDOW_LOOK 1, B_DOCUMENT_WINDOW_LOOK
	// 11, B_MODAL_WINDOW_LOOK 3, B_FLOATING_WINDOW_LOOK 7,
	// B_BORDERED_WINDOW_LOOK 20, B_NO_BORDER_WINDOW_LOOK 19) is drawn in.
	static decorator_style StyleForLook(int32 look);

	// The content frame in screen coordinates, as the window reports it
	// (inclusive edges).
	void SetFrame(BRect contentFrame);
	void SetTitle(const char* title);
	void SetStyle(decorator_style style);
	void SetFlags(bool closable, bool zoomable, bool resizable);
	void SetActive(bool active) { fActive = active; }
	// The tab's left end, from the border's left edge; held inside the
	// window's width.
	void SetTabOffset(float offset);

	BRect ContentFrame() const { return fContentFrame; }
	BRect BorderFrame() const;
	// The tab, the boxes: invalid rectangles when the style has none.
	BRect TabFrame() const { return fTabFrame; }
	BRect CloseBoxFrame() const { return fCloseFrame; }
	BRect ZoomBoxFrame() const { return fZoomFrame; }
	// Everything drawn around the content, and the whole window with it.
	BRegion DecorationRegion() const;
	BRegion WindowRegion() const;
	bool IsActive() const { return fActive; }
	decorator_style Style() const { return fStyle; }
	const BFont& TitleFont() const { return fFont; }

	decorator_part HitTest(BPoint where) const;

	// Paints the decoration, nothing outside clip (nor the content).
	void Draw(Painter& painter, const BRegion& clip) const;

	// Where the content of a window goes so that its decorated frame fits
	// into frame: the inverse of BorderFrame plus tab.
	static BRect ContentForOuterFrame(BRect frame, decorator_style style);

private:
	void _Layout();
	int32 _TabHeight() const;
	int32 _BoxSize() const;
	void _DrawTab(Painter& painter) const;
	void _DrawBorder(Painter& painter) const;
	void _DrawBox(Painter& painter, BRect frame, bool zoom) const;

	BRect fContentFrame;
	std::string fTitle;
	decorator_style fStyle;
	bool fClosable;
	bool fZoomable;
	bool fResizable;
	bool fActive;
	float fTabOffset;
	BFont fFont;

	BRect fTabFrame;
	BRect fCloseFrame;
	BRect fZoomFrame;
	BRect fTitleFrame;
};

#endif
