/*
 * Switches the frame buffer to another display mode while windows are open. A screen space
 * constant is first matched to an offered mode. Direct windows are then stopped, the buffer is
 * remade, a copy of the layout is arranged and committed on it, and direct windows are started
 * again before B_SCREEN_CHANGED is posted. The change lock is held from the first comparison to
 * the end, the server's lock only in the steps between deliveries of direct notices.
 */
#include "ModeChanger.h"

#include <vector>

#include <DirectWindow.h>
#include <InterfaceDefs.h>

#include "DirectNoticeBroker.h"
#include "ServerLink.h"
#include "WindowStack.h"


ModeChanger::ModeChanger(std::mutex& changeLock, std::mutex& lock, Layout& layout,
	FrameBuffer& frameBuffer, const DisplayModes& modes, ScreenCursor& cursor, MouseState& mouse,
	Hooks hooks)
	: fChangeLock(changeLock),
	  fLock(lock),
	  fLayout(layout),
	  fFrameBuffer(frameBuffer),
	  fModes(modes),
	  fCursor(cursor),
	  fMouse(mouse),
	  fHooks(std::move(hooks))
{
}


status_t
ModeChanger::SetScreenSpace(uint32 space)
{
	display_mode wanted;
	status_t status = DisplayModes::ModeForScreenSpace(space, &wanted);
	if (status != B_OK)
		return status;
	// Only the size and color space of wanted are searched for; what gets set is the entry Find()
	// returns for them.
	display_mode mode;
	status = fModes.Find(
		wanted.virtual_width, wanted.virtual_height, (color_space)wanted.space, &mode);
	if (status != B_OK)
		return B_BAD_VALUE;
	return SetMode(mode);
}


status_t
ModeChanger::SetMode(const display_mode& mode)
{
	if (!fModes.IsOffered(mode))
		return B_BAD_VALUE;

	// Held to the end, so that no other layout change can be committed between the copy made below
	// and its own commit.
	std::lock_guard<std::mutex> changeLock(fChangeLock);
	{
		std::lock_guard<std::mutex> lock(fLock);
		if (DisplayModes::SameMode(mode, fFrameBuffer.Mode()))
			return B_OK;
	}

	Layout next;
	std::vector<PendingNotice> stops;
	{
		std::lock_guard<std::mutex> lock(fLock);
		next = fLayout;
		for (ServerWindow& window : next.windows) {
			if (window.direct == nullptr || !window.directConnected)
				continue;
			PendingNotice pending { window.token, window.direct, DirectNotice(), window.title,
				BRegion() };
			DirectNoticeBroker::Fill(window, B_DIRECT_STOP, fFrameBuffer, &pending.notice);
			pending.notice.modeChanged = true;
			window.directConnected = false;
			stops.push_back(std::move(pending));
		}
	}
	std::vector<DirectAccessClient*> unanswered;
	// Delivered without fLock, and before SetMode() replaces the buffer the clients may still be
	// drawing in.
	DirectNoticeBroker::Deliver(stops, ServerLink::kDirectTimeout, &unanswered);

	status_t status;
	std::vector<PendingNotice> starts;
	std::vector<PendingNotice> none;
	{
		std::lock_guard<std::mutex> lock(fLock);
		// A failure is only returned at the end: the direct windows have been stopped by now, so
		// the layout is arranged and committed either way.
		status = fFrameBuffer.SetMode(mode);
		const PixelBuffer& buffer = fFrameBuffer.Buffer();
		fHooks.screenRemade(buffer);
		// On a change to 640 by 480, a pointer at 1000, 700 ends up at 639, 479.
		fMouse.where.ConstrainTo(BRect(0, 0, buffer.width - 1, buffer.height - 1));
		WindowStack::Arrange(next, fFrameBuffer.Buffer().Bounds());
		DirectNoticeBroker::Collect(fLayout, next, fFrameBuffer, &none, &starts);
		// Everything is drawn anew on the new buffer.
		for (ServerWindow& window : next.windows) {
			window.dirty.MakeEmpty();
			window.updatePending = false;
		}
		// Without old windows to compare with, the commit takes each window as new and its whole
		// visible content as exposed. Collect() above still needed the old layout.
		fLayout.windows.clear();
		fLayout.desktop.MakeEmpty();
		fHooks.commitAll(next);
		for (PendingNotice& pending : starts) {
			pending.notice.state |= B_BUFFER_RESET;
			pending.notice.modeChanged = true;
		}
	}
	DirectNoticeBroker::Deliver(starts, ServerLink::kDirectTimeout, &unanswered);

	// Only now are the windows told: whatever a window does about the new
	// mode (a direct window's owner reconnecting its producer) finds its
	// direct access already set up in the new buffer and row stride.
	{
		std::lock_guard<std::mutex> lock(fLock);
		const PixelBuffer& buffer = fFrameBuffer.Buffer();
		BRect frame(0, 0, buffer.width - 1, buffer.height - 1);
		for (const ServerWindow& window : fLayout.windows) {
			BMessage* changed = new BMessage(B_SCREEN_CHANGED);
			changed->AddRect("frame", frame);
			changed->AddInt32("mode", (int32)buffer.space);
			fHooks.post(window, changed);
		}
	}
	return status;
}
