#ifndef _VIDEO_FILE_READER_H
#define _VIDEO_FILE_READER_H

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include <OS.h>
#include <SupportDefs.h>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;

// Reads and decodes the video of a file or network stream that libavformat
// opens, on a thread of its own, a few frames ahead of the player. Every
// read is bounded: a stream that stalls makes the read fail after a time,
// and Stop() ends a read at once. At the end of a file the reader starts
// again from the beginning when it loops, else it ends.
class VideoFileReader {
public:
	struct Info {
		int32 width = 0;
		int32 height = 0;
		float frameRate = 0;
		std::string codec;
		// Seconds; 0 when unknown (a live stream).
		double duration = 0;
		bool seekable = false;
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
	const Info& StreamInfo() const { return fInfo; }

	void Start();
	void Stop();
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
	// A frame, or the failure's text and status; reads end by `until` at
	// the latest.
	bool _ReadFrame(AVFrame* frame, std::string* outFailure, status_t* outStatus = nullptr,
		bigtime_t until = B_INFINITE_TIMEOUT);
	std::string _ReadFailureText(int error) const;
	status_t _StatusOf(int error) const;
	void _Queue(AVFrame* frame);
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
	bool fEnded;
	std::string fFailure;
};

#endif
