#include "DirectNoticeBroker.h"

#include <stdio.h>

#include <DirectWindow.h>

#include "WindowStack.h"


void
DirectNoticeBroker::Fill(
	const ServerWindow& window, uint32 state, const FrameBuffer& frameBuffer, DirectNotice* notice)
{
	notice->state = state;
	notice->bounds = BRegion::ToClippingRect(window.frame);
	notice->clip = window.visibleContent;
	notice->bits = frameBuffer.Bits();
	notice->bytesPerRow = frameBuffer.BytesPerRow();
	notice->bitsPerPixel = frameBuffer.BitsPerPixel();
	notice->space = frameBuffer.ColorSpace();
}


void
DirectNoticeBroker::Collect(const Layout& current, Layout& next, const FrameBuffer& frameBuffer,
	std::vector<PendingNotice>* before, std::vector<PendingNotice>* after)
{
	// Windows that are going away.
	for (const ServerWindow& old : current.windows) {
		if (old.direct == nullptr || !old.directConnected)
			continue;
		bool kept = false;
		for (const ServerWindow& window : next.windows)
			kept |= window.token == old.token;
		if (!kept) {
			PendingNotice pending { old.token, old.direct, DirectNotice(), old.title };
			Fill(old, B_DIRECT_STOP, frameBuffer, &pending.notice);
			before->push_back(std::move(pending));
		}
	}

	for (ServerWindow& window : next.windows) {
		if (window.direct == nullptr)
			continue;
		bool visible = WindowStack::IsShown(window, next.workspace) && frameBuffer.IsValid();
		clipping_rect bounds = BRegion::ToClippingRect(window.frame);
		PendingNotice pending { window.token, window.direct, DirectNotice(), window.title };
		if (window.directConnected && !visible) {
			Fill(window, B_DIRECT_STOP, frameBuffer, &pending.notice);
			window.directConnected = false;
			window.directStops++;
			before->push_back(std::move(pending));
		} else if (!window.directConnected && visible) {
			Fill(window, B_DIRECT_START | B_BUFFER_MOVED | B_BUFFER_RESIZED | B_CLIPPING_MODIFIED,
				frameBuffer, &pending.notice);
			window.directConnected = true;
			window.directBounds = bounds;
			window.directClip = window.visibleContent;
			after->push_back(std::move(pending));
		} else if (window.directConnected) {
			uint32 flags = 0;
			const clipping_rect& old = window.directBounds;
			if (old.left != bounds.left || old.top != bounds.top)
				flags |= B_BUFFER_MOVED;
			if (old.right - old.left != bounds.right - bounds.left
				|| old.bottom - old.top != bounds.bottom - bounds.top)
				flags |= B_BUFFER_RESIZED;
			if (window.directClip != window.visibleContent)
				flags |= B_CLIPPING_MODIFIED;
			if (flags == 0)
				continue;
			Fill(window, B_DIRECT_MODIFY | flags, frameBuffer, &pending.notice);
			window.directBounds = bounds;
			window.directClip = window.visibleContent;
			before->push_back(std::move(pending));
		}
	}
}


void
DirectNoticeBroker::Deliver(std::vector<PendingNotice>& notices, bigtime_t timeout)
{
	for (PendingNotice& pending : notices) {
		status_t status = pending.client->DeliverNotice(pending.notice, timeout);
		if (status == B_TIMED_OUT) {
			fprintf(stderr,
				"vix2: window server: \"%s\" took longer than %d s to handle direct access; "
				"going on without it\n",
				pending.title.c_str(), (int)(timeout / 1000000));
		}
	}
}
