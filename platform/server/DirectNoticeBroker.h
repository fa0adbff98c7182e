#ifndef DIRECT_NOTICE_BROKER_H
#define DIRECT_NOTICE_BROKER_H

#include <string>
#include <vector>

#include "DirectAccessClient.h"
#include "FrameBuffer.h"
#include "ServerWindow.h"

// A notice on its way to a direct window, with the title to name the
// window by if it does not answer, and what of the screen it gives the
// window (screen coordinates).
struct PendingNotice {
	int32 token;
	DirectAccessClient* client;
	DirectNotice notice;
	std::string title;
	BRegion given;
};

// The direct-access notice protocol: what each direct window must be told
// when the layout changes from current to next, and the hand-over to each
// window's thread.
//
// A window is told what a change takes from it before the change takes
// effect, so that it has stopped drawing there before anyone else may; and
// what the change gives it only afterwards, once nobody else can draw there
// any more. A change that does both (a move onto another window) takes
// first and gives second; a change that leaves a window's clip as it was
// tells it nothing.
class DirectNoticeBroker {
public:
	static void Fill(const ServerWindow& window, uint32 state, const FrameBuffer& frameBuffer,
		DirectNotice* notice);
	// Notices to deliver before the new layout takes effect (stops and
	// shrinking modifies) and after it (starts and growing modifies);
	// records in next what each window was told.
	static void Collect(const Layout& current, Layout& next, const FrameBuffer& frameBuffer,
		std::vector<PendingNotice>* before, std::vector<PendingNotice>* after);
	// Hands each notice over and waits, at most timeout each. A window that
	// let one wait out is given the rest without waiting: its thread is
	// still busy, and handles them in order when it comes back.
	static void Deliver(std::vector<PendingNotice>& notices, bigtime_t timeout,
		std::vector<DirectAccessClient*>* unanswered);

private:
	static void _Fill(int32 state, const clipping_rect& bounds, const BRegion& clip,
		const FrameBuffer& frameBuffer, DirectNotice* notice);
	static uint32 _BufferFlags(const clipping_rect& from, const clipping_rect& to);
	static void _CollectModify(ServerWindow& window, const FrameBuffer& frameBuffer,
		std::vector<PendingNotice>* before, std::vector<PendingNotice>* after);
};

#endif
