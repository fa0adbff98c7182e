#ifndef V_RECORDER_ORDERS_H
#define V_RECORDER_ORDERS_H

#include <string>

#include <Locker.h>
#include <SupportDefs.h>

class BBuffer;
class VRecording;

// What the application has asked of the recorder node: the pictures to
// save and the recording its buffers go to. The application and the node
// share it, so that either may go first: when the media server quits it
// takes the node with it, and the application goes on asking until it is
// told.
//
// Threads: the application thread asks; the node's control thread takes.
// The recording is called only under the lock, so that once
// ForgetRecording() returns it is never touched again.
class VRecorderOrders {
public:
	VRecorderOrders();

	VRecorderOrders(const VRecorderOrders&) = delete;
	VRecorderOrders& operator=(const VRecorderOrders&) = delete;

	// Application side. The next picture that comes in is saved, named
	// after `sourceName`.
	void AskForPicture(const char* sourceName);
	// The pictures asked for and not come yet are not wanted any more; how
	// many there were.
	int32 CancelPictures();
	int32 CountPicturesAskedFor();
	// From now on the buffers of input `which` go to `recording`, which
	// stays the caller's; null: to none.
	void SetRecording(VRecording* recording, int32 which);
	// Lets go of `recording` if it is still the one: afterwards it is never
	// touched again.
	void ForgetRecording(VRecording* recording);

	// Node side. Takes one of the pictures asked for: false when none is,
	// else true with the source's name.
	bool TakePictureOrder(std::string* sourceName);
	// Hands a buffer of input `which` to the recording: false when none
	// takes it (the caller recycles it).
	bool Record(BBuffer* buffer, int32 which);
	// What feeds input `which` has ended: so does the recording it feeds.
	void EndRecordingFrom(int32 which, status_t reason);

private:
	BLocker fLock;
	int32 fPicturesAskedFor;
	std::string fPictureSource;
	VRecording* fRecording;
	int32 fRecordingInput;
};

#endif
