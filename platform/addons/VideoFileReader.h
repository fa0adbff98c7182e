#ifndef _VIDEO_FILE_READER_H
#define _VIDEO_FILE_READER_H

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <SupportDefs.h>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;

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

	// Opens and probes; B_OK when there is a video stream that decodes.
	// Reads are given up on after `readTimeout`.
	status_t Open(const char* url, bigtime_t readTimeout);
	const Info& StreamInfo() const { return fInfo; }

	void Start();
	void Stop();
	void SetLoops(bool loops);
	// Starts again at `seconds`; the frames read ahead are dropped.
	void Seek(double seconds);

	// The next decoded frame and its time in seconds from the stream's
	// start, or null when none is there yet. The caller gives it back
	// through Recycle(), which keeps it for a frame to come, or frees it.
	AVFrame* TakeFrame(double* outSeconds);
	void Recycle(AVFrame* frame);
	// The time of the next frame, without taking it; false when none.
	bool PeekTime(double* outSeconds);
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
	void _Run();
	bool _ReadFrame(AVFrame* frame, std::string* outFailure);
	std::string _ReadFailureText(int error) const;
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

	std::thread fThread;
	std::mutex fLock;
	std::condition_variable fChanged;
	std::deque<Queued> fFrames;
	// Frames given back, for the reader to decode into again.
	std::vector<AVFrame*> fSpareFrames;
	bool fLoops;
	double fSeekTo;
	bool fEnded;
	std::string fFailure;
};

#endif
