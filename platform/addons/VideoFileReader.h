#ifndef _VIDEO_FILE_READER_H
#define _VIDEO_FILE_READER_H

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <OS.h>
#include <SupportDefs.h>

#include "PictureFilter.h"

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVStream;

// Reads and decodes the video of a file or network stream that libavformat
// opens, on a thread of its own, a few pictures ahead of the player: each
// frame bears the sample aspect of the container (else the codec's) and is
// turned upright and deinterlaced as the stream says (a picture for every
// field). Every read is bounded: a stream that stalls makes the read fail
// after a time, and Stop() ends a read at once. At the end of a file the
// reader starts again from the beginning when it loops, else it ends. A
// seek decodes from the key frame before the position on, and hands on
// pictures from the one shown at the position.
class VideoFileReader {
public:
	struct Info {
		int32 width = 0;
		int32 height = 0;
		// The picture's size as it is shown: upright, with square pixels.
		int32 displayWidth = 0;
		int32 displayHeight = 0;
		float frameRate = 0;
		std::string codec;
		// Seconds; 0 when unknown (a live stream). Where the container
		// claims more than the file holds (a copy cut short), MeasureEnd()
		// makes it where the video really ends.
		double duration = 0;
		bool seekable = false;
		// A network stream without an end of its own: a loss is followed
		// by opening it again. A file, or a stream of known length (an HLS
		// playlist that ends), ends at its end.
		bool live = false;
		// What a recording that keeps the stream as it is needs of it: the
		// codec library's id of the codec (0 when the stream is to be
		// turned before it is shown, which a recording of it as it came
		// would lose), its set-up, how many pictures its decoder holds
		// back, and the shape of its pixels (0/1 when not known).
		int32 codecID = 0;
		std::vector<uint8> setUp;
		int32 videoDelay = 0;
		int32 sampleAspectNumerator = 0;
		int32 sampleAspectDenominator = 1;
	};

	// One of the stream's packets as it was read, for a recording that
	// keeps the stream as it is; the taker frees it.
	struct KeptPacket {
		AVPacket* packet = nullptr;
		// Seconds from the stream's start: when it is shown, and when it
		// is decoded.
		double showAt = 0;
		double decodeAt = 0;
		bool keyFrame = false;
	};

	enum State { kPlaying, kReconnecting, kEnded, kFailed };

	struct Status {
		State state = kPlaying;
		// While reconnecting: when the next attempt is made (system time).
		bigtime_t retryAt = 0;
		// Why it was lost, ended or failed.
		std::string reason;
		// Counts the times the stream was lost, with why it was last, and
		// the times it was opened again: a loss and its reopening may both
		// come between two looks.
		int32 losses = 0;
		std::string lossReason;
		int32 reopenings = 0;
	};

	VideoFileReader();
	~VideoFileReader();

	VideoFileReader(const VideoFileReader&) = delete;
	VideoFileReader& operator=(const VideoFileReader&) = delete;

	// Opens and probes; B_OK when there is a video stream with a decoder.
	// Reads are given up on after `readTimeout`. A failure says why as a
	// status code: B_TIMED_OUT when nothing came in time, the system's
	// error (a refused connection, a missing file), or B_MEDIA_BAD_FORMAT.
	status_t Open(const char* url, bigtime_t readTimeout);
	// Decodes the first frame before Start(), within twice the read
	// timeout, so that a source whose video never decodes fails here
	// (B_BAD_DATA) rather than once it is shown.
	status_t ReadFirstFrame();
	// Finds where the video of a file ends, from its last packets, and
	// takes that as the duration; before Start(), within the read timeout.
	void MeasureEnd();
	const Info& StreamInfo() const { return fInfo; }

	void Start();
	void Stop();
	// Looping switched on after the end starts again from the beginning.
	void SetLoops(bool loops);
	void SetDeinterlacing(PictureFilter::Deinterlacing mode);
	// Starts again at `seconds`; the frames read ahead are dropped.
	void Seek(double seconds);
	// A live stream is opened again at once, whether it plays or waits for
	// its next attempt.
	void Reconnect();
	Status StreamStatus();

	// The pause before the attempt that follows `failures` failed ones (0
	// after the loss itself): 1, 2, 4 ... seconds, at most 30.
	static bigtime_t PauseAfter(int32 failures);
	// Tests shorten the pauses by this factor; the program never does.
	static void SetPauseScaleForTesting(double scale);

	// The next decoded frame and its time in seconds from the stream's
	// start, or null when none is there yet. The caller gives it back
	// through Recycle(), which keeps it for a frame to come, or frees it.
	AVFrame* TakeFrame(double* outSeconds);
	void Recycle(AVFrame* frame);
	// The time of the next frame, without taking it; false when none.
	bool PeekTime(double* outSeconds);
	// While asked to, the reader keeps a copy of every packet of the video
	// stream it reads (a few seconds of them at most: then it starts again
	// at the next key frame); asked no more, it drops them.
	void SetKeepsPackets(bool keeps);
	// The next packet kept, in the order read, when it decodes by `upTo`;
	// false when there is none.
	bool TakePacket(double upTo, KeptPacket* outPacket);

	// Whether the reader ended (the end of a file that does not loop, or
	// a failure) and every frame was taken; the failure's text when it
	// failed.
	bool Ended(std::string* outFailure);

	// The decoder's threads for a stream of this size and rate: one as
	// long as one keeps up with ease, which it does up to and beyond 1080p
	// at 30 frames a second; more threads cost more of the processors in
	// all (they wait on each other), for pictures that need them.
	static int32 DecoderThreadsFor(int32 width, int32 height, double frameRate);

private:
	struct Queued {
		AVFrame* frame;
		double seconds;
	};

	static int _Interrupted(void* data);
	status_t _OpenInput(const char* url, Info* info);
	void _ReadDisplayShape(const AVStream* stream, Info* info);
	void _Run();
	void _SeekTo(double seconds);
	// Queues a picture, or keeps it back while a seek's position is not
	// reached yet; with the lock held.
	void _Deliver(const Queued& picture);
	// The position is reached, or the end: the picture kept back goes on
	// (a seek past the last picture shows the last).
	void _EndOfSeek();
	// From the stream's start.
	double _SecondsOf(int64_t timestamp) const;
	void _MeasureEndIn(AVFormatContext* format);
	// Where the packets `format` reads from near `seconds` on end (-1 when
	// none could be read); false when the reading stopped short of the
	// file's end.
	bool _LastEndFrom(AVFormatContext* format, double seconds, double* outEnd);
	bool _ReadsPacketAt(AVFormatContext* format, double seconds);
	// After a loss: waits and opens the stream again until it is back, or
	// the reader stops.
	void _Reopen(const std::string& reason);
	// A frame, or the failure's text and status; reads end by `until` at
	// the latest.
	bool _ReadFrame(AVFrame* frame, std::string* outFailure, status_t* outStatus = nullptr,
		bigtime_t until = B_INFINITE_TIMEOUT);
	void _Filter(AVFrame* frame, std::vector<Queued>& pictures);
	void _TakePictures(std::vector<Queued>& pictures);
	std::string _ReadFailureText(int error) const;
	status_t _StatusOf(int error) const;
	void _KeepPacket(const AVPacket* packet);
	void _DropPackets();
	void _Clear();
	void _Keep(AVFrame* frame);
	AVFrame* _SpareFrame();
	void _Close();

	AVFormatContext* fFormat;
	AVCodecContext* fDecoder;
	AVPacket* fPacket;
	int fStream;
	double fTimeBase;
	double fStartSeconds;
	Info fInfo;
	bigtime_t fReadTimeout;
	std::atomic<bigtime_t> fReadDeadline;
	std::atomic<bool> fQuit;
	std::atomic<bool> fReconnectNow;
	std::string fURL;
	std::atomic<int32> fDeinterlacing;
	// The reader thread's.
	PictureFilter fPictures;

	std::thread fThread;
	std::mutex fLock;
	std::condition_variable fChanged;
	std::deque<Queued> fFrames;
	std::atomic<bool> fKeepsPackets;
	std::deque<KeptPacket> fPackets;
	// After packets were dropped: none is kept before the next key frame.
	bool fPacketsBroken;
	// Frames given back, for the reader to decode into again.
	std::vector<AVFrame*> fSpareFrames;
	bool fLoops;
	double fSeekTo;
	// The reader thread's own: the position a seek goes to, -1 when
	// reached, and the latest picture decoded up to it.
	double fSeekPosition;
	Queued fBeforePosition;
	bool fEnded;
	std::string fFailure;
	Status fStatus;
};

#endif
