#ifndef V_RECORDER_CONNECTION_H
#define V_RECORDER_CONNECTION_H

#include <MediaDefs.h>

// One connection from a producer's output for keeping to an input of the
// program's recorder, on the system's time source, the recorder started:
// made when a picture or a recording needs it and deleted to break it.
// Takes no roster reference on either node, and reaches both only through
// the roster.
class VRecorderConnection {
public:
	// `input` is the recorder's input (Vix2Recorder::kPicturesInput or
	// kStreamInput).
	VRecorderConnection(const media_node& producer, const media_node& recorder, int32 input);
	~VRecorderConnection();

	VRecorderConnection(const VRecorderConnection&) = delete;
	VRecorderConnection& operator=(const VRecorderConnection&) = delete;

	// Connects the producer's last free output of `type` (after the one to
	// the screen, its outputs for keeping); the format agreed.
	// B_MEDIA_BAD_SOURCE when the producer has no such output free.
	status_t Connect(media_type type, media_format* outFormat);
	// The format of the recorder's input now (the producer may have
	// changed it since the connection was made).
	status_t GetFormat(media_format* outFormat) const;
	// Breaks the link; nothing else.
	void Disconnect();
	// The media server went with both nodes: nothing is left to break.
	void Forget() { fConnected = false; }

	int32 Input() const { return fInput; }

private:
	// The recorder's input `fInput` as it is now.
	status_t _FindInput(media_input* outInput) const;

	media_node fProducer;
	media_node fRecorder;
	int32 fInput;
	media_output fConnectedOutput;
	media_input fConnectedInput;
	bool fConnected;
};

#endif
