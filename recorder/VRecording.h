#ifndef V_RECORDING_H
#define V_RECORDING_H

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>

#include <File.h>
#include <MediaDefs.h>
#include <Messenger.h>
#include <OS.h>
#include <Path.h>

class BBuffer;
class BMediaFile;
class BMediaTrack;

// One recording: a Matroska file in the videos folder, named after the
// source and the time, and the thread that writes into it the buffers the
// recorder hands over, in the order they came, with their times from the
// time source counted from the first: raw pictures encoded (H.264 with x264
// where the codec library has it, else FFV1), a compressed source's chunks
// kept as they came, from its first picture that decodes by itself. The
// file is locked while it is written, so that it is not offered as a
// source, and ended properly however the recording ends; a write that
// fails ends the recording, the file cut back to what plays. A recording
// that kept nothing leaves no file.
//
// One line on the standard error stream names the file when the recording
// starts and again, with its length, when it has ended; then the target is
// told: 'rend' with "recording" (this object, as a pointer), whose Failure()
// and Reason() say how it ended.
class VRecording {
public:
	VRecording(const char* sourceName, const BMessenger& target);
	// Ends the recording as End(B_OK) does and waits for it.
	~VRecording();

	VRecording(const VRecording&) = delete;
	VRecording& operator=(const VRecording&) = delete;

	// Makes the file and its track for buffers of `format` and starts the
	// writer. B_MEDIA_BAD_FORMAT when the file cannot hold such a track;
	// then no file is left.
	status_t Start(const media_format& format);
	const char* Path() const { return fPath.Path(); }
	// Whether its track encodes pictures, or keeps chunks as they came.
	bool Encodes() const { return fEncodes; }

	// A buffer of the format given to Start(), which the recording recycles
	// once written; false when it takes no more (it has ended, or the
	// writer is that far behind), and the caller recycles it.
	bool Take(BBuffer* buffer);
	// Ends the recording: what it holds is written and the file ended on
	// the writer's thread, then the target is told. `reason` goes with the
	// news. Returns at once; once is enough, later calls change nothing.
	void End(status_t reason);
	// After End(): until the writer is done, or the time is up.
	status_t WaitForEnd(bigtime_t timeout);
	// Once it has ended: the write's failure (B_OK when none), and the
	// reason it was given.
	status_t Failure() const { return fFailure; }
	status_t Reason() const { return fReason; }
	int64 CountFrames() const { return fFrames; }

private:
	static status_t _WriterEntry(void* data);
	void _Run();
	status_t _Write(BBuffer* buffer);
	// Between two pictures of the source to encode; 0 when not known.
	bigtime_t _FramePeriod() const;
	// Ends the file, and what it leaves behind when it kept nothing.
	status_t _CloseFile();
	void _Report() const;
	void _Tell();

	std::string fSourceName;
	BMessenger fTarget;
	BFile fFile;
	BPath fPath;
	BMediaFile* fMediaFile;
	BMediaTrack* fTrack;
	media_format fFormat;
	bool fEncodes;

	thread_id fWriter;
	sem_id fDone;
	std::mutex fLock;
	std::condition_variable fChanged;
	std::deque<BBuffer*> fQueue;
	bool fEnding;
	status_t fReason;

	// Written by the writer alone.
	bigtime_t fFirstTime;
	bigtime_t fLastTime;
	bool fKeyFrameSeen;
	int64 fFrames;
	bigtime_t fDuration;
	status_t fFailure;
};

#endif
