/*
 * Keeps a count of wanted pictures and a pointer to the current recording behind one lock. The
 * application's calls fill them in; the node's calls use them up, buffer by buffer, until the
 * recording is forgotten or its input ends.
 */
#include "VRecorderOrders.h"

#include <Autolock.h>

#include "VRecording.h"


VRecorderOrders::VRecorderOrders()
	: fLock("recorder orders"),
	  fPicturesAskedFor(0),
	  fRecording(nullptr),
	  fRecordingInput(-1)
{
}


void
VRecorderOrders::AskForPicture(const char* sourceName)
{
	BAutolock locker(fLock);
	fPicturesAskedFor++;
	// One name serves all the pictures outstanding: a second request before the first is taken
	// renames both.
	fPictureSource = sourceName != nullptr ? sourceName : "";
}


int32
VRecorderOrders::CancelPictures()
{
	BAutolock locker(fLock);
	int32 asked = fPicturesAskedFor;
	fPicturesAskedFor = 0;
	return asked;
}


int32
VRecorderOrders::CountPicturesAskedFor()
{
	BAutolock locker(fLock);
	return fPicturesAskedFor;
}


void
VRecorderOrders::SetRecording(VRecording* recording, int32 which)
{
	BAutolock locker(fLock);
	fRecording = recording;
	fRecordingInput = recording != nullptr ? which : -1;
}


void
VRecorderOrders::ForgetRecording(VRecording* recording)
{
	BAutolock locker(fLock);
	// Another recording may have been set since, or EndRecordingFrom() may have dropped this one
	// already; then nothing changes.
	if (fRecording == recording) {
		fRecording = nullptr;
		fRecordingInput = -1;
	}
}


bool
VRecorderOrders::TakePictureOrder(std::string* sourceName)
{
	BAutolock locker(fLock);
	if (fPicturesAskedFor == 0)
		return false;
	fPicturesAskedFor--;
	*sourceName = fPictureSource;
	return true;
}


bool
VRecorderOrders::Record(BBuffer* buffer, int32 which)
{
	BAutolock locker(fLock);
	return fRecording != nullptr && which == fRecordingInput && fRecording->Take(buffer);
}


void
VRecorderOrders::EndRecordingFrom(int32 which, status_t reason)
{
	BAutolock locker(fLock);
	if (fRecording == nullptr || which != fRecordingInput)
		return;
	fRecording->End(reason);
	fRecording = nullptr;
	fRecordingInput = -1;
}
