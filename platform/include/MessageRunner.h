#ifndef _MESSAGE_RUNNER_H
#define _MESSAGE_RUNNER_H

#include <Messenger.h>
#include <OS.h>

class BMessage;

// Sends a copy of a message to a target every interval, count times (-1:
// until the runner is deleted). The first copy goes one interval after the
// runner is made. Replies go to replyTo, else to be_app_messenger.
class BMessageRunner {
public:
	BMessageRunner(
		BMessenger target, const BMessage* message, bigtime_t interval, int32 count = -1);
	BMessageRunner(BMessenger target, const BMessage* message, bigtime_t interval, int32 count,
		BMessenger replyTo);
	virtual ~BMessageRunner();

	// B_BAD_VALUE for no message, an interval that is not positive or a
	// count of 0; B_NO_MORE_THREADS or B_NO_MORE_SEMS when it could not
	// start.
	status_t InitCheck() const;

	// Both start the count of intervals afresh.
	status_t SetInterval(bigtime_t interval);
	status_t SetCount(int32 count);
	// The interval and the copies still to send.
	status_t GetInfo(bigtime_t* interval, int32* count) const;

	BMessageRunner(const BMessageRunner&) = delete;
	BMessageRunner& operator=(const BMessageRunner&) = delete;

private:
	struct Private;

	void _Init(BMessenger target, const BMessage* message, bigtime_t interval, int32 count,
		BMessenger replyTo);
	static int32 _Run(void* data);

	Private* fPrivate;
	status_t fInitStatus;
};

#endif
