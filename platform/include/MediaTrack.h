#ifndef _MEDIA_TRACK_H
#define _MEDIA_TRACK_H

#include <memory>
#include <vector>

#include <MediaDefs.h>
#include <MediaFormats.h>

class BMediaFile;
struct AVPacket;

namespace BPrivate {
class MediaFileWriter;
class TrackEncoder;
}

// What goes with a frame or a chunk written to a track.
struct media_encode_info {
	media_encode_info();

	// B_MEDIA_KEY_FRAME: a chunk that decodes by itself; a frame that is to
	// be encoded so.
	uint32 flags;
	int32 used_data_size;
	// When the frame is shown, from the start of the file.
	bigtime_t start_time;
	bigtime_t time_to_encode;
	int32 _pad[22];
	void* file_format_data;
	size_t file_format_data_size;
	void* codec_data;
	size_t codec_data_size;
};


// One track of a BMediaFile being written, made by BMediaFile::CreateTrack()
// and gone with the file or ReleaseTrack(). Frames go in the order they are
// shown, each later than the one before; chunks in the order they decode.
class BMediaTrack {
public:
	status_t InitCheck() const;

	// What the track holds in the file.
	status_t EncodedFormat(media_format* format) const;
	// The encoder, for a track that encodes.
	status_t GetCodecInfo(media_codec_info* info) const;
	// What was written: the frames or chunks, and the time from the first
	// one's start to the last one's end.
	int64 CountFrames() const;
	bigtime_t Duration() const;

	// One frame of the track's raw format (frameCount must be 1), encoded.
	// Without info, frames follow each other at the format's field rate.
	status_t WriteFrames(const void* data, int32 frameCount, int32 flags = 0);
	status_t WriteFrames(const void* data, int64 frameCount, media_encode_info* info);
	// One chunk of encoded data (a picture of the stream), as it is.
	status_t WriteChunk(char* data, size_t size, uint32 flags = 0);
	status_t WriteChunk(char* data, size_t size, media_encode_info* info);
	// Writes what the encoder holds back so far.
	status_t Flush();

	// From 0 (smallest file) to 1 (best picture); set before the header is
	// committed. The stand-in's H.264 encoder takes a rate factor of
	// 51 * (1 - quality) at x264's "veryfast" preset; 0.6 unless set. FFV1
	// is lossless at every quality.
	status_t SetQuality(float quality);
	status_t GetQuality(float* quality);

	BMediaTrack(const BMediaTrack&) = delete;
	BMediaTrack& operator=(const BMediaTrack&) = delete;

private:
	friend class BMediaFile;

	BMediaTrack(BPrivate::MediaFileWriter* writer, int32 stream,
		std::unique_ptr<BPrivate::TrackEncoder> encoder, const media_format& format,
		const media_codec_info* codec);
	~BMediaTrack();

	// At the header: the track's stream in the file, its encoder opened.
	status_t _AddStream();
	// At the end: what the encoder still holds.
	status_t _Drain();
	status_t _WritePacket(AVPacket* packet);
	// The decoding time of a chunk shown at startTime, for a stream whose
	// pictures a decoder holds back.
	int64 _DecodingTime(int64 startTime);
	void _Counted(bigtime_t startTime);

	BPrivate::MediaFileWriter* fWriter;
	int32 fStream;
	std::unique_ptr<BPrivate::TrackEncoder> fEncoder;
	media_format fFormat;
	media_codec_info fCodec;
	bool fEncodes;
	int64 fFrames;
	bigtime_t fFirstTime;
	bigtime_t fLastTime;
	bigtime_t fFramePeriod;
	// The latest start times, smallest first, for the decoding times.
	std::vector<int64> fReorder;
	int64 fLastDecodingTime;
};

#endif
