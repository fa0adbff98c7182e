/*
 * Works out which direct-access notices a layout change calls for and hands them to the windows.
 * Collect() handles stops and starts itself and leaves windows that stay connected to
 * _CollectModify(); both sort their notices into a list for before the change and one for after
 * it. The directConnected, directBounds and directClip fields in the next layout record what a
 * window was last told, and the following comparison builds on them, so they must carry over from
 * layout to layout.
 */
#include "DirectNoticeBroker.h"

#include <stdio.h>

#include <algorithm>

#include <DirectWindow.h>

#include "WindowStack.h"


void
DirectNoticeBroker::Fill(
	const ServerWindow& window, uint32 state, const FrameBuffer& frameBuffer, DirectNotice* notice)
{
	_Fill(state, BRegion::ToClippingRect(window.frame), window.visibleContent, frameBuffer, notice);
}


void
DirectNoticeBroker::Collect(const Layout& current, Layout& next, const FrameBuffer& frameBuffer,
	std::vector<PendingNotice>* before, std::vector<PendingNotice>* after)
{
	// Windows that are going away.
	for (const ServerWindow& old : current.windows) {
		if (old.direct == nullptr || !old.directConnected)
			continue;
		// The layouts hold separate window records, so the token tells whether a window lives on.
		// One that stays but is hidden gets its stop in the loop below.
		bool kept = false;
		for (const ServerWindow& window : next.windows)
			kept |= window.token == old.token;
		if (!kept) {
			PendingNotice pending { old.token, old.direct, DirectNotice(), old.title, BRegion() };
			Fill(old, B_DIRECT_STOP, frameBuffer, &pending.notice);
			before->push_back(std::move(pending));
		}
	}

	for (ServerWindow& window : next.windows) {
		if (window.direct == nullptr)
			continue;
		bool visible = WindowStack::IsShown(window, next.workspace) && frameBuffer.IsValid();
		PendingNotice pending { window.token, window.direct, DirectNotice(), window.title,
			BRegion() };
		if (window.directConnected && !visible) {
			Fill(window, B_DIRECT_STOP, frameBuffer, &pending.notice);
			window.directConnected = false;
			window.directStops++;
			before->push_back(std::move(pending));
		} else if (!window.directConnected && visible) {
			// All the change flags are set, since a window that is starting has no earlier state
			// to compare with.
			Fill(window, B_DIRECT_START | B_BUFFER_MOVED | B_BUFFER_RESIZED | B_CLIPPING_MODIFIED,
				frameBuffer, &pending.notice);
			// This is the baseline for _CollectModify(). A stop leaves the old bounds and clip in
			// place, and the next start overwrites them here.
			window.directConnected = true;
			window.directBounds = BRegion::ToClippingRect(window.frame);
			window.directClip = window.visibleContent;
			pending.given = window.visibleContent;
			after->push_back(std::move(pending));
		} else if (window.directConnected)
			_CollectModify(window, frameBuffer, before, after);
	}
}


void
DirectNoticeBroker::Deliver(std::vector<PendingNotice>& notices, bigtime_t timeout,
	std::vector<DirectAccessClient*>* unanswered)
{
	for (PendingNotice& pending : notices) {
		// A client already in unanswered still gets its notice, but with a timeout of 0, and is
		// not reported again. Keeping the list between calls carries this over to later notices.
		bool waitedOut = std::find(unanswered->begin(), unanswered->end(), pending.client)
			!= unanswered->end();
		status_t status = pending.client->DeliverNotice(pending.notice, waitedOut ? 0 : timeout);
		if (status != B_TIMED_OUT || waitedOut)
			continue;
		unanswered->push_back(pending.client);
		fprintf(stderr,
			"vix2: window server: \"%s\" took longer than %d s to handle direct access; "
			"going on without it\n",
			pending.title.c_str(), (int)(timeout / 1000000));
	}
}


void
DirectNoticeBroker::_Fill(int32 state, const clipping_rect& bounds, const BRegion& clip,
	const FrameBuffer& frameBuffer, DirectNotice* notice)
{
	notice->state = state;
	notice->bounds = bounds;
	notice->clip = clip;
	notice->bits = frameBuffer.Bits();
	notice->bytesPerRow = frameBuffer.BytesPerRow();
	notice->bitsPerPixel = frameBuffer.BitsPerPixel();
	notice->space = frameBuffer.ColorSpace();
}


uint32
DirectNoticeBroker::_BufferFlags(const clipping_rect& from, const clipping_rect& to)
{
	// Position and size are compared separately: going from left 10, right 109 to left 20, right
	// 119 is a move only, as the difference stays 99.
	uint32 flags = 0;
	if (from.left != to.left || from.top != to.top)
		flags |= B_BUFFER_MOVED;
	if (from.right - from.left != to.right - to.left
		|| from.bottom - from.top != to.bottom - to.top)
		flags |= B_BUFFER_RESIZED;
	return flags;
}


// A connected window that stays visible: what it keeps, loses and gains.
// Once its content moves, no pixel of its old clip shows the same part of
// its picture any more, so it keeps none.
void
DirectNoticeBroker::_CollectModify(ServerWindow& window, const FrameBuffer& frameBuffer,
	std::vector<PendingNotice>* before, std::vector<PendingNotice>* after)
{
	clipping_rect bounds = BRegion::ToClippingRect(window.frame);
	uint32 bufferFlags = _BufferFlags(window.directBounds, bounds);
	BRegion kept;
	if ((bufferFlags & B_BUFFER_MOVED) == 0) {
		kept = window.directClip;
		kept.IntersectWith(&window.visibleContent);
	}
	// Say visible columns 0 to 99 become 50 to 149 without a move: 50 to 99 are kept, 0 to 49
	// taken and 100 to 149 given. The window is first cut down to 50 to 99, then later told the
	// whole new clip.
	BRegion taken = window.directClip;
	taken.Exclude(&kept);
	BRegion given = window.visibleContent;
	given.Exclude(&kept);
	bool takes = taken.CountRects() > 0;
	bool gives = given.CountRects() > 0;
	// directBounds is left alone here, so a change of bounds that was not told still shows up in
	// the flags of the next notice.
	if (!takes && !gives)
		return;

	PendingNotice pending { window.token, window.direct, DirectNotice(), window.title, given };
	if (takes && gives) {
		// First down to what it keeps, where it is now.
		PendingNotice shrink = pending;
		shrink.given.MakeEmpty();
		// The old bounds go with this notice, and no buffer flags, because the move or resize
		// itself is told by the second one.
		_Fill(B_DIRECT_MODIFY | B_CLIPPING_MODIFIED, window.directBounds, kept, frameBuffer,
			&shrink.notice);
		before->push_back(std::move(shrink));
	}
	// Carries the full new clip, not just the difference. It waits for the after list if the
	// window gains anything; a pure loss goes out before.
	_Fill(B_DIRECT_MODIFY | bufferFlags | B_CLIPPING_MODIFIED, bounds, window.visibleContent,
		frameBuffer, &pending.notice);
	(gives ? after : before)->push_back(std::move(pending));
	window.directBounds = bounds;
	window.directClip = window.visibleContent;
}
