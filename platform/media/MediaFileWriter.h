#ifndef _MEDIA_FILE_WRITER_H
#define _MEDIA_FILE_WRITER_H

#include <SupportDefs.h>

class BDataIO;
class BPositionIO;
struct AVCodecParameters;
struct AVFormatContext;
struct AVIOContext;
struct AVPacket;

namespace BPrivate {

// The muxer under a BMediaFile: libavformat writing Matroska onto the
// caller's BDataIO through an I/O context of the writer's own. It keeps
// where the last whole stretch of the file ends (the header, then each
// cluster of frames, which the muxer hands on whole), and when a write
// fails it cuts the file back there and writes nothing more.
class MediaFileWriter {
public:
	explicit MediaFileWriter(BDataIO* destination);
	~MediaFileWriter();

	MediaFileWriter(const MediaFileWriter&) = delete;
	MediaFileWriter& operator=(const MediaFileWriter&) = delete;

	status_t InitCheck() const { return fInitStatus; }

	// Whether the file can hold a stream of that codec.
	bool Takes(int codecID) const;
	// Whether the file keeps each codec's set-up in its header, rather
	// than in the stream.
	bool KeepsSetUpInHeader() const;
	// A new stream described by `parameters`, with timestamps counted in
	// microseconds; its index, or a negative status.
	int32 AddStream(const AVCodecParameters* parameters);
	status_t SetCopyright(const char* text);

	status_t WriteHeader();
	bool HeaderWritten() const { return fHeaderWritten; }
	// One packet of stream `stream`, its times in microseconds; the packet
	// stays the caller's.
	status_t WritePacket(int32 stream, AVPacket* packet);
	// What was handed on so far reaches the destination.
	status_t Flush();
	// The index and the file's length; the end of writing either way.
	status_t Finish();

	// The failure that ended the file, B_OK while none did.
	status_t Failure() const { return fFailure; }
	// Where the whole part of the file ends.
	int64 WholeEnd() const { return fWholeEnd; }

private:
	static int _Write(void* opaque, uint8_t* buffer, int size);
	static int64_t _Seek(void* opaque, int64_t offset, int whence);
	// Everything handed to the I/O context so far has reached the file.
	bool _Drained() const;
	status_t _Check(int result);
	void _Fail(status_t status);

	BDataIO* fDestination;
	BPositionIO* fPositioned;
	AVFormatContext* fContext;
	AVIOContext* fIO;
	// Where the file started in the destination, and where writing stands
	// from there.
	int64 fBase;
	int64 fPosition;
	int64 fWholeEnd;
	status_t fInitStatus;
	status_t fFailure;
	bool fCut;
	bool fHeaderWritten;
	bool fFinished;
};

} // namespace BPrivate

#endif
