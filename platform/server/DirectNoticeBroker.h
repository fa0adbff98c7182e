#ifndef DIRECT_NOTICE_BROKER_H
#define DIRECT_NOTICE_BROKER_H

#include <string>
#include <vector>

#include "DirectAccessClient.h"
#include "FrameBuffer.h"
#include "ServerWindow.h"

// A notice on its way to a direct window, with the title to name the
// window by if it does not answer.
struct PendingNotice {
	int32 token;
	DirectAccessClient* client;
	DirectNotice notice;
	std::string title;
};

// The direct-access notice protocol: what each direct window must be told
// when the layout changes from current to next (a stop before the screen
// changes under it, a start once it has its piece, a modify with the
// flags that are true), and the hand-over to each window's thread.
class DirectNoticeBroker {
public:
	static void Fill(const ServerWindow& window, uint32 state, const FrameBuffer& frameBuffer,
		DirectNotice* notice);
	// Notices to deliver before the new layout takes effect (stops and
	// modifies) and after it (starts); records in next what each window
	// was told.
	static void Collect(const Layout& current, Layout& next, const FrameBuffer& frameBuffer,
		std::vector<PendingNotice>* before, std::vector<PendingNotice>* after);
	// Hands each notice over and waits, at most timeout each.
	static void Deliver(std::vector<PendingNotice>& notices, bigtime_t timeout);
};

#endif
