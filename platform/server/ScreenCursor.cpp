#include "ScreenCursor.h"


ScreenCursor::ScreenCursor(const ServerSettings& settings, const FrameBuffer& frameBuffer,
	const MouseState& mouse, const Layout& layout)
	: fSettings(settings),
	  fFrameBuffer(frameBuffer),
	  fMouse(mouse),
	  fLayout(layout),
	  fHideCount(0),
	  fObscured(false)
{
}


void
ScreenCursor::Show()
{
	if (fHideCount > 0)
		fHideCount--;
	Restore();
}


void
ScreenCursor::Hide()
{
	fHideCount++;
	Restore();
}


void
ScreenCursor::Obscure()
{
	fObscured = true;
	Restore();
}


void
ScreenCursor::HideFor(const BRegion& region)
{
	if (fSprite.IsShown() && region.Intersects(fSprite.FrameAt(fMouse.where)))
		fSprite.Hide(fFrameBuffer.Buffer());
}


void
ScreenCursor::Restore()
{
	if (!fSettings.showCursor || fHideCount > 0 || fObscured) {
		if (fSprite.IsShown())
			fSprite.Hide(fFrameBuffer.Buffer());
		return;
	}
	// Never over the content of a direct window: that belongs to whoever
	// paints there.
	for (const ServerWindow& window : fLayout.windows) {
		if (window.direct != nullptr
			&& window.visibleContent.Intersects(fSprite.FrameAt(fMouse.where))) {
			if (fSprite.IsShown())
				fSprite.Hide(fFrameBuffer.Buffer());
			return;
		}
	}
	fSprite.Show(fFrameBuffer.Buffer(), fMouse.where);
}
