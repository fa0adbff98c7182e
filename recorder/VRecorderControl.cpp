#include "VRecorderControl.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>

#include <Alert.h>
#include <MediaRoster.h>
#include <Message.h>
#include <MessageRunner.h>

#include "VPictureSaver.h"
#include "VRecorderConnection.h"
#include "VRecorderOrders.h"
#include "VRecording.h"
#include "Vix2Recorder.h"


namespace {

const uint32 kPictureSaved = 'psvd';
const uint32 kRecordingEnded = 'rend';
const uint32 kPictureTimedOut = 'ptmo';

// A picture asked for comes within a frame or two; a source that sends
// none this long (stalled, paused without a picture yet) is told of.
const bigtime_t kPictureWait = 3000000;
// At quit, a recording is given this long to write what it holds.
const bigtime_t kQuitWait = 10000000;
// More pictures than this waiting to be written are not asked for.
const int32 kMostUnsavedPictures = 8;

} // namespace


VRecorderControl::VRecorderControl(const BMessenger& application)
	: fApplication(application),
	  fNode(media_node::null),
	  fSaver(nullptr),
	  fProducer(media_node::null),
	  fPictures(nullptr),
	  fStream(nullptr),
	  fRecording(nullptr),
	  fRecordingInput(-1),
	  fPictureTimeout(nullptr),
	  fPicturesUnsaved(0)
{
}


VRecorderControl::~VRecorderControl()
{
	delete fPictureTimeout;
	delete fPictures;
	delete fStream;
	// Those still writing at the end of Quit() are left to the process's
	// end: deleting one waits for it.
	if (fSaver != nullptr && fSaver->Lock())
		fSaver->Quit();
}


status_t
VRecorderControl::Init()
{
	if (fOrders != nullptr)
		return B_OK;
	BMediaRoster* roster = BMediaRoster::CurrentRoster();
	if (roster == nullptr)
		return B_MEDIA_SYSTEM_FAILURE;
	fSaver = new VPictureSaver(fApplication);
	fSaver->Run();
	auto orders = std::make_shared<VRecorderOrders>();
	Vix2Recorder* recorder = new Vix2Recorder(BMessenger(fSaver), orders);
	status_t status = roster->RegisterNode(recorder);
	if (status != B_OK) {
		// Never registered, so the roster does not end it.
		delete recorder;
		return status;
	}
	fNode = recorder->Node();
	fOrders = orders;
	return B_OK;
}


void
VRecorderControl::SetProducer(const media_node& producer)
{
	if (producer == fProducer)
		return;
	// A recording ends with its source, as the file that holds it does.
	if (fRecording != nullptr)
		_StopRecording(B_OK);
	if (fOrders != nullptr)
		fPicturesUnsaved = std::max<int32>(fPicturesUnsaved - fOrders->CancelPictures(), 0);
	_Disconnect();
	fProducer = producer;
}


void
VRecorderControl::SavePicture()
{
	if (fOrders == nullptr || !HasProducer())
		return;
	if (fPicturesUnsaved >= kMostUnsavedPictures) {
		fprintf(stderr, "vix2: %d pictures are still being saved; this one is not taken\n",
			static_cast<int>(fPicturesUnsaved));
		return;
	}
	std::string source = _SourceName();
	// A producer hands a new consumer of pictures the one it shows at once,
	// which a paused or ended source sends no other way: unless a recording
	// or a picture on its way holds them, they are connected anew, and the
	// picture is asked for first.
	_ReleasePictures();
	fPictureSource = source;
	fOrders->AskForPicture(source.c_str());
	if (fPictures == nullptr) {
		fPictures = new VRecorderConnection(fProducer, fNode, Vix2Recorder::kPicturesInput);
		media_format format;
		status_t status = fPictures->Connect(B_MEDIA_RAW_VIDEO, &format);
		if (status != B_OK) {
			// Nothing else waits on pictures while they are not connected.
			fOrders->CancelPictures();
			delete fPictures;
			fPictures = nullptr;
			_Alert("Vix2 could not save a picture of " + source + ": " + strerror(status) + ".");
			return;
		}
	}
	fPicturesUnsaved++;
	delete fPictureTimeout;
	BMessage timedOut(kPictureTimedOut);
	fPictureTimeout = new BMessageRunner(fApplication, &timedOut, kPictureWait, 1);
}


void
VRecorderControl::ToggleRecording()
{
	if (fRecording != nullptr)
		_StopRecording(B_OK);
	else
		_StartRecording();
}


void
VRecorderControl::_StartRecording()
{
	if (fOrders == nullptr || !HasProducer())
		return;
	// A compressed source is kept as it came; when it offers no stream, or
	// the file cannot hold it, its pictures are encoded.
	status_t status = _Record(Vix2Recorder::kStreamInput, B_MEDIA_ENCODED_VIDEO);
	if (status != B_OK)
		status = _Record(Vix2Recorder::kPicturesInput, B_MEDIA_RAW_VIDEO);
	if (status != B_OK)
		_Alert("Vix2 could not record " + _SourceName() + ": " + strerror(status) + ".");
}


status_t
VRecorderControl::_Record(int32 input, media_type type)
{
	VRecorderConnection*& connection = input == Vix2Recorder::kStreamInput ? fStream : fPictures;
	bool made = false;
	media_format format;
	if (connection == nullptr) {
		connection = new VRecorderConnection(fProducer, fNode, input);
		status_t status = connection->Connect(type, &format);
		if (status != B_OK) {
			delete connection;
			connection = nullptr;
			return status;
		}
		made = true;
	} else {
		status_t status = connection->GetFormat(&format);
		if (status != B_OK)
			return status;
	}

	VRecording* recording = new VRecording(_SourceName().c_str(), fApplication);
	status_t status = recording->Start(format);
	if (status != B_OK) {
		delete recording;
		if (made) {
			delete connection;
			connection = nullptr;
		}
		return status;
	}
	fRecording = recording;
	fRecordingInput = input;
	fOrders->SetRecording(recording, input);
	return B_OK;
}


void
VRecorderControl::_StopRecording(status_t reason)
{
	if (fRecording == nullptr)
		return;
	fOrders->ForgetRecording(fRecording);
	fRecording->End(reason);
	fEnding.push_back(fRecording);
	fRecording = nullptr;
	// What the recording holds is its own: the connection can go at once,
	// so that another recording may start while this one finishes.
	if (fRecordingInput == Vix2Recorder::kStreamInput) {
		delete fStream;
		fStream = nullptr;
	}
	fRecordingInput = -1;
	_ReleasePictures();
}


bool
VRecorderControl::HandleMessage(BMessage* message)
{
	switch (message->what) {
		case kPictureSaved:
			_PictureSaved(message);
			return true;
		case kRecordingEnded:
			_RecordingEnded(message);
			return true;
		case kPictureTimedOut:
			_PictureTimedOut();
			return true;
	}
	return false;
}


void
VRecorderControl::_RecordingEnded(BMessage* message)
{
	void* pointer = nullptr;
	if (message->FindPointer("recording", &pointer) != B_OK)
		return;
	VRecording* recording = static_cast<VRecording*>(pointer);
	if (recording == fRecording) {
		// Ended by its source or by a failed write: the connection goes too.
		_StopRecording(recording->Reason());
	}
	auto ending = std::find(fEnding.begin(), fEnding.end(), recording);
	if (ending == fEnding.end())
		return;
	fEnding.erase(ending);
	if (recording->Failure() != B_OK && recording->CountFrames() > 0) {
		_Alert(std::string("The recording stopped: ") + strerror(recording->Failure())
			+ ". What was recorded until then is kept in \"" + recording->Path() + "\".");
	} else if (recording->Failure() != B_OK) {
		_Alert(std::string("Nothing could be recorded: ") + strerror(recording->Failure()) + ".");
	}
	delete recording;
}


void
VRecorderControl::_PictureSaved(BMessage* message)
{
	fPicturesUnsaved = std::max<int32>(fPicturesUnsaved - 1, 0);
	int32 error = B_OK;
	if (message->FindInt32("error", &error) == B_OK && error != B_OK) {
		const char* source = "the source";
		message->FindString("source", &source);
		_Alert(std::string("Vix2 could not save a picture of ") + source + ": " + strerror(error)
			+ ".");
	}
	if (fOrders != nullptr && fOrders->CountPicturesAskedFor() == 0) {
		delete fPictureTimeout;
		fPictureTimeout = nullptr;
		_ReleasePictures();
	}
}


void
VRecorderControl::_PictureTimedOut()
{
	delete fPictureTimeout;
	fPictureTimeout = nullptr;
	int32 missed = fOrders != nullptr ? fOrders->CancelPictures() : 0;
	fPicturesUnsaved = std::max<int32>(fPicturesUnsaved - missed, 0);
	if (missed == 0)
		return;
	_ReleasePictures();
	_Alert("No picture came from " + fPictureSource + ", so none was saved.");
}


void
VRecorderControl::_ReleasePictures()
{
	if (fPictures == nullptr || fRecordingInput == Vix2Recorder::kPicturesInput)
		return;
	if (fOrders != nullptr && fOrders->CountPicturesAskedFor() > 0)
		return;
	delete fPictures;
	fPictures = nullptr;
}


void
VRecorderControl::Quit()
{
	_StopRecording(B_OK);
	for (VRecording* recording : fEnding) {
		if (recording->WaitForEnd(kQuitWait) == B_OK)
			delete recording;
		else {
			fprintf(stderr, "vix2: \"%s\" is still being written; what reached the disk is kept\n",
				recording->Path());
		}
	}
	fEnding.clear();
	_Disconnect();
	// The pictures asked for before the quit are saved before it ends.
	if (fSaver != nullptr) {
		thread_id thread = fSaver->Thread();
		fSaver->PostMessage(B_QUIT_REQUESTED);
		status_t result;
		wait_for_thread(thread, &result);
		fSaver = nullptr;
	}
}


void
VRecorderControl::MediaServerQuit()
{
	// The nodes went with the server: nothing to disconnect.
	for (VRecorderConnection* connection : { fPictures, fStream }) {
		if (connection != nullptr)
			connection->Forget();
	}
	if (fRecording != nullptr) {
		fOrders->ForgetRecording(fRecording);
		fRecording->End(B_MEDIA_SYSTEM_FAILURE);
		fEnding.push_back(fRecording);
		fRecording = nullptr;
	}
	fRecordingInput = -1;
	_Disconnect();
	fOrders.reset();
	fNode = media_node::null;
	fProducer = media_node::null;
}


void
VRecorderControl::_Disconnect()
{
	delete fPictureTimeout;
	fPictureTimeout = nullptr;
	delete fPictures;
	fPictures = nullptr;
	delete fStream;
	fStream = nullptr;
}


std::string
VRecorderControl::_SourceName() const
{
	live_node_info info;
	BMediaRoster* roster = BMediaRoster::CurrentRoster();
	if (roster == nullptr || roster->GetLiveNodeInfo(fProducer, &info) != B_OK)
		return "Video";
	return info.name;
}


void
VRecorderControl::_Alert(const std::string& text) const
{
	BAlert* alert = new BAlert(
		B_EMPTY_STRING, text.c_str(), "OK", nullptr, nullptr, B_WIDTH_AS_USUAL, B_WARNING_ALERT);
	// Asynchronous: the application goes on answering while it is open.
	alert->Go(nullptr);
}
