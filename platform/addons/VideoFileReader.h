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

#include "PictureFilter.h"

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVStream;

// Reads and decodes the video of a file or network stream that libavformat
// opens, on a thread of its own, a few pictures ahead of the player: each
// frame bears the sample aspect of the container (else the codec's) and is
// turned upright and deinterlaced as the stream says (a picture for every
// field). Every read is bounded: a stream that stalls makes the read fail
// after a time, and Stop() ends a read at once. At the end of a file the
// reader starts again from the beginning when it loops, else it ends.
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
	void SetDeinterlacing(PictureFilter::Deinterlacing mode);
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
	void _ReadDisplayShape(const AVStream* stream);
	void _Run();
	void _Filter(AVFrame* frame, double seconds, std::vector<Queued>& pictures);
	void _TakePictures(std::vector<Queued>& pictures);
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
	std::atomic<int32> fDeinterlacing;
	// The reader thread's.
	PictureFilter fPictures;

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
