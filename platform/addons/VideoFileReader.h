#ifndef _VIDEO_FILE_READER_H
#define _VIDEO_FILE_READER_H

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include <SupportDefs.h>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;

// Reads and decodes the video of a file or network stream that libavformat
// opens, on a thread of its own, a few frames ahead of the player. Every
// read is bounded: a stream that stalls makes the read fail after a time,
// and Stop() ends a read at once. At the end of a file the reader starts
// again from the beginning when it loops, else it ends. A seek decodes from
// the key frame before the position on, and hands on frames from the one
// shown at the position.
class VideoFileReader {
public:
	struct Info {
		int32 width = 0;
		int32 height = 0;
		float frameRate = 0;
		std::string codec;
		// Seconds; 0 when unknown (a live stream). Where the container
		// claims more than the file holds (a copy cut short), MeasureEnd()
		// makes it where the video really ends.
		double duration = 0;
		bool seekable = false;
	};

	VideoFileReader();
	~VideoFileReader();

	VideoFileReader(const VideoFileReader&) = delete;
	VideoFileReader& operator=(const VideoFileReader&) = delete;

	// Opens and probes; B_OK when there is a video stream that decodes.
	// Reads are given up on after `readTimeout`.
	status_t Open(const char* url, bigtime_t readTimeout);
	// Finds where the video of a seekable file ends, from its last packets,
	// and takes that as the duration; before Start(), within the read
	// timeout.
	void MeasureEnd();
	const Info& StreamInfo() const { return fInfo; }

	void Start();
	void Stop();
	// Looping switched on after the end starts again from the beginning.
	void SetLoops(bool loops);
	// Starts again at `seconds`; the frames read ahead are dropped.
	void Seek(double seconds);

	// The next decoded frame and its time in seconds from the stream's
	// start, or null when none is there yet; the caller frees it.
	AVFrame* TakeFrame(double* outSeconds);
	// The time of the next frame, without taking it; false when none.
	bool PeekTime(double* outSeconds);
	// Whether the reader ended (the end of a file that does not loop, or
	// a failure) and every frame was taken; the failure's text when it
	// failed.
	bool Ended(std::string* outFailure);

private:
	struct Queued {
		AVFrame* frame;
		double seconds;
	};

	static int _Interrupted(void* data);
	void _Run();
	void _SeekTo(double seconds);
	// Takes a decoded frame on, or keeps it back while a seek's position
	// is not reached yet; with the lock held.
	void _Decoded(AVFrame* frame);
	// At the end: a seek past the last frame shows the last frame.
	void _EndOfSeek();
	// From the stream's start.
	double _SecondsOf(int64_t timestamp) const;
	double _SecondsOf(const AVFrame* frame) const;
	// Where the packets read from near `seconds` on end (-1 when none
	// could be read); false when the reading stopped short of the file's
	// end.
	bool _LastEndFrom(double seconds, double* outEnd);
	bool _ReadsPacketAt(double seconds);
	bool _ReadFrame(AVFrame* frame, std::string* outFailure);
	std::string _ReadFailureText(int error) const;
	void _Clear();
	void _Close();

	AVFormatContext* fFormat;
	AVCodecContext* fDecoder;
	int fStream;
	double fTimeBase;
	double fStartSeconds;
	Info fInfo;
	bigtime_t fReadTimeout;
	std::atomic<bigtime_t> fReadDeadline;
	std::atomic<bool> fQuit;

	std::thread fThread;
	std::mutex fLock;
	std::condition_variable fChanged;
	std::deque<Queued> fFrames;
	bool fLoops;
	double fSeekTo;
	// The reader thread's own: the position a seek goes to, -1 when
	// reached, and the latest frame decoded before it.
	double fSeekPosition;
	AVFrame* fBeforePosition;
	bool fEnded;
	std::string fFailure;
};

#endif
