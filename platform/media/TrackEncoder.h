#ifndef _TRACK_ENCODER_H
#define _TRACK_ENCODER_H

#include <functional>

#include <MediaDefs.h>

extern "C" {
#include <libavutil/pixfmt.h>
}

struct AVCodec;
struct AVCodecContext;
struct AVCodecParameters;
struct AVFrame;
struct AVPacket;
struct SwsContext;

namespace BPrivate {

// One of the encoders the media kit offers for raw video.
struct VideoEncoderChoice {
	const char* shortName;
	const char* prettyName;
	// libavcodec's name for it.
	const char* libraryName;
	// What it is fed, or AV_PIX_FMT_NONE for the frames' own format where
	// the encoder takes it (a lossless encoder keeps their colours).
	AVPixelFormat pixelFormat;
};

// Encodes the raw frames of a track: each is converted with libswscale
// into what the encoder takes, and every packet the encoder makes is handed
// to the sink, its times in microseconds.
class TrackEncoder {
public:
	typedef std::function<status_t(AVPacket* packet)> PacketSink;

	// The encoders that the codec library has, best first.
	static int32 CountChoices();
	static const VideoEncoderChoice* ChoiceAt(int32 index);
	// The pixel format of frames in `space`, AV_PIX_FMT_NONE for one the
	// encoders do not take.
	static AVPixelFormat PixelFormatFor(color_space space);

	TrackEncoder(const VideoEncoderChoice& choice, const media_raw_video_format& format);
	~TrackEncoder();

	TrackEncoder(const TrackEncoder&) = delete;
	TrackEncoder& operator=(const TrackEncoder&) = delete;

	// B_OK when frames of the format can be encoded.
	status_t InitCheck() const { return fInitStatus; }
	const AVCodec* Codec() const { return fCodec; }

	void SetQuality(float quality) { fQuality = quality; }
	float Quality() const { return fQuality; }

	// Opens the encoder; `globalHeader` when the file keeps the codec's
	// set-up in its header. Fills the stream's parameters.
	status_t Open(bool globalHeader, AVCodecParameters* parameters);
	bool IsOpen() const { return fContext != nullptr; }

	status_t Encode(const void* data, bigtime_t startTime, bool keyFrame, const PacketSink& sink);
	// Everything the encoder holds back; no frame may follow.
	status_t Drain(const PacketSink& sink);

private:
	status_t _Receive(const PacketSink& sink);
	void _SetOptions();

	const VideoEncoderChoice& fChoice;
	media_raw_video_format fFormat;
	const AVCodec* fCodec;
	AVPixelFormat fSourceFormat;
	AVPixelFormat fTargetFormat;
	AVCodecContext* fContext;
	SwsContext* fScaler;
	AVFrame* fSource;
	AVFrame* fFrame;
	AVPacket* fPacket;
	float fQuality;
	bool fDrained;
	status_t fInitStatus;
};

} // namespace BPrivate

#endif
