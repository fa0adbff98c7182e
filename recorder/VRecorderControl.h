#ifndef V_RECORDER_CONTROL_H
#define V_RECORDER_CONTROL_H

#include <memory>
#include <string>
#include <vector>

#include <MediaDefs.h>
#include <Messenger.h>

class BMessage;
class BMessageRunner;
class VPictureSaver;
class VRecorderConnection;
class VRecording;
class VRecorderOrders;

// The application's side of keeping what is seen: "Save Picture" and
// "Start Recording" for the producer being shown. It owns the recorder
// node (made once, with the consumer), the picture saver, the connections
// from the producer's outputs for keeping to the recorder, and the
// recording; it connects what each request needs, and no more. The direct
// path into the frame buffer is not touched by any of it.
//
// Everything runs on the application's thread, which hands it the news
// from the recorder's side: 'psvd' (a picture saved), 'rend' (a recording
// ended) and 'ptmo' (a picture that did not come). One line on the standard
// error stream names each file; what the user can act on is an alert.
class VRecorderControl {
public:
	explicit VRecorderControl(const BMessenger& application);
	~VRecorderControl();

	VRecorderControl(const VRecorderControl&) = delete;
	VRecorderControl& operator=(const VRecorderControl&) = delete;

	// Makes and registers the recorder node, once.
	status_t Init();
	media_node Node() const { return fNode; }

	// What is shown from now on (media_node::null: nothing); a recording of
	// the one before ends, properly, and pictures still asked of it are
	// not saved.
	void SetProducer(const media_node& producer);
	bool HasProducer() const { return fProducer != media_node::null; }

	void SavePicture();
	void ToggleRecording();
	bool IsRecording() const { return fRecording != nullptr; }

	// True when the message was one of the recorder's news.
	bool HandleMessage(BMessage* message);

	// At quit: the recording is ended and waited for (a few seconds at
	// most), the pictures asked for are saved, and the connections go.
	void Quit();
	// The media server has gone, the recorder with it: what was recorded
	// is kept, and nothing is disconnected.
	void MediaServerQuit();

private:
	void _StartRecording();
	void _StopRecording(status_t reason);
	status_t _Record(int32 input, media_type type);
	void _RecordingEnded(BMessage* message);
	void _PictureSaved(BMessage* message);
	void _PictureTimedOut();
	// Drops the pictures' connection when neither pictures nor a recording
	// need it any more.
	void _ReleasePictures();
	// Both connections go, and the wait for a picture.
	void _Disconnect();
	std::string _SourceName() const;
	void _Alert(const std::string& text) const;

	BMessenger fApplication;
	// Shared with the recorder node, which the media server may take away
	// at any time; the node itself is reached only through the roster.
	std::shared_ptr<VRecorderOrders> fOrders;
	media_node fNode;
	VPictureSaver* fSaver;
	media_node fProducer;
	VRecorderConnection* fPictures;
	VRecorderConnection* fStream;
	VRecording* fRecording;
	int32 fRecordingInput;
	// Recordings that finish on their writers' threads until they say so.
	std::vector<VRecording*> fEnding;
	BMessageRunner* fPictureTimeout;
	std::string fPictureSource;
	// Pictures asked for whose news has not come: while the disk is slow,
	// they wait in the saver, each a whole picture.
	int32 fPicturesUnsaved;
};

#endif
