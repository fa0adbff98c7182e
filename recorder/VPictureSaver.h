#ifndef V_PICTURE_SAVER_H
#define V_PICTURE_SAVER_H

#include <Looper.h>
#include <Messenger.h>

class BBitmap;
class BPath;

// Saves pictures as PNG files in the user's pictures folder, one after
// another on a thread of its own, so that neither the recorder's media
// thread nor the application waits for the encoding or the disk. Each
// picture comes in a message made by MakeSave(). A picture saved is named
// in one line on the standard error stream; the target is told of each:
// 'psvd' with the "path" of the file written, or with the "error" that
// stopped it (int32), and the "source" (string).
class VPictureSaver : public BLooper {
public:
	explicit VPictureSaver(const BMessenger& target);

	void MessageReceived(BMessage* message) override;

	// A message that hands `picture` (a B_RGB32 bitmap, which the saver then
	// owns) to the saver; the caller posts it.
	static BMessage MakeSave(BBitmap* picture, const char* sourceName);

private:
	status_t _Save(BBitmap* picture, const char* sourceName, BPath* outPath);

	BMessenger fTarget;
};

#endif
