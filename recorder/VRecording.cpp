#include "VRecording.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>

#include <Buffer.h>
#include <Entry.h>
#include <MediaFile.h>
#include <MediaFormats.h>
#include <MediaTrack.h>
#include <Message.h>

#include "VKeptFile.h"


namespace {

const uint32 kRecordingEnded = 'rend';
// The writer may fall this far behind before pictures are left out.
const size_t kQueueLimit = 16;
// What a user would keep: a rate factor of about 20 with x264.
const float kQuality = 0.6f;
// The encoders wanted, best first.
const char* const kEncoders[] = { "h264", "ffv1" };


status_t
MatroskaFormat(media_file_format* outFormat)
{
	int32 cookie = 0;
	while (get_next_file_format(&cookie, outFormat) == B_OK) {
		if (strcmp(outFormat->short_name, "mkv") == 0)
			return B_OK;
	}
	return B_MEDIA_BAD_FORMAT;
}


status_t
EncoderFor(const media_file_format& file, const media_format& raw, media_codec_info* outCodec)
{
	for (const char* wanted : kEncoders) {
		int32 cookie = 0;
		media_format encoded;
		while (get_next_encoder(&cookie, &file, &raw, &encoded, outCodec) == B_OK) {
			if (strcmp(outCodec->short_name, wanted) == 0)
				return B_OK;
		}
	}
	return B_MEDIA_BAD_FORMAT;
}

} // namespace


VRecording::VRecording(const char* sourceName, const BMessenger& target)
	: fSourceName(sourceName != nullptr ? sourceName : ""),
	  fTarget(target),
	  fMediaFile(nullptr),
	  fTrack(nullptr),
	  fEncodes(false),
	  fWriter(-1),
	  fDone(create_sem(0, "recording done")),
	  fEnding(false),
	  fReason(B_OK),
	  fFirstTime(-1),
	  fLastTime(-1),
	  fKeyFrameSeen(false),
	  fFrames(0),
	  fDuration(0),
	  fFailure(B_OK)
{
}


VRecording::~VRecording()
{
	End(B_OK);
	if (fWriter >= 0) {
		status_t result;
		wait_for_thread(fWriter, &result);
	}
	// What a writer that never ran did not write.
	for (BBuffer* buffer : fQueue)
		buffer->Recycle();
	delete fMediaFile;
	delete_sem(fDone);
}


status_t
VRecording::Start(const media_format& format)
{
	if (fMediaFile != nullptr)
		return B_NOT_ALLOWED;
	media_file_format matroska;
	status_t status = MatroskaFormat(&matroska);
	media_codec_info codec;
	fEncodes = format.type == B_MEDIA_RAW_VIDEO;
	if (status == B_OK && fEncodes)
		status = EncoderFor(matroska, format, &codec);
	if (status != B_OK)
		return status;

	status = VKeptFile::Create(
		B_USER_VIDEOS_DIRECTORY, fSourceName.c_str(), time(nullptr), "mkv", &fFile, &fPath);
	if (status != B_OK)
		return status;
	// Not offered as a source while it is written.
	fFile.Lock();
	fMediaFile = new BMediaFile(&fFile, &matroska);
	fFormat = format;
	status = fMediaFile->InitCheck();
	if (status == B_OK) {
		media_format trackFormat = format;
		fTrack = fEncodes ? fMediaFile->CreateTrack(&trackFormat, &codec)
						  : fMediaFile->CreateTrack(&trackFormat);
		if (fTrack == nullptr)
			status = B_MEDIA_BAD_FORMAT;
	}
	if (status == B_OK && fEncodes)
		fTrack->SetQuality(kQuality);
	if (status == B_OK)
		status = fMediaFile->CommitHeader();
	if (status == B_OK) {
		fWriter = spawn_thread(&_WriterEntry, "recording writer", B_NORMAL_PRIORITY, this);
		status = fWriter >= 0 ? resume_thread(fWriter) : fWriter;
	}
	if (status == B_OK)
		fprintf(stderr, "vix2: recording to \"%s\"\n", fPath.Path());
	if (status != B_OK) {
		delete fMediaFile;
		fMediaFile = nullptr;
		fTrack = nullptr;
		fFile.Unset();
		BEntry(fPath.Path()).Remove();
		fWriter = -1;
	}
	return status;
}


bool
VRecording::Take(BBuffer* buffer)
{
	std::lock_guard<std::mutex> locker(fLock);
	if (fEnding || fWriter < 0 || fQueue.size() >= kQueueLimit)
		return false;
	fQueue.push_back(buffer);
	fChanged.notify_one();
	return true;
}


void
VRecording::End(status_t reason)
{
	// Told under the lock: once the writer sees the end it may finish, and
	// whoever it tells may delete this object at once.
	std::lock_guard<std::mutex> locker(fLock);
	if (fEnding)
		return;
	fEnding = true;
	fReason = reason;
	fChanged.notify_one();
}


status_t
VRecording::WaitForEnd(bigtime_t timeout)
{
	if (fWriter < 0)
		return B_OK;
	status_t status = acquire_sem_etc(fDone, 1, B_RELATIVE_TIMEOUT, timeout);
	if (status == B_OK)
		release_sem(fDone);
	return status;
}


status_t
VRecording::_WriterEntry(void* data)
{
	static_cast<VRecording*>(data)->_Run();
	return B_OK;
}


void
VRecording::_Run()
{
	status_t failure = B_OK;
	while (true) {
		BBuffer* buffer = nullptr;
		{
			std::unique_lock<std::mutex> locker(fLock);
			fChanged.wait(locker, [this] { return fEnding || !fQueue.empty(); });
			if (fQueue.empty())
				break;
			buffer = fQueue.front();
			fQueue.pop_front();
		}
		// After a failure the recording ends: the rest is only given back.
		if (failure == B_OK) {
			failure = _Write(buffer);
			if (failure != B_OK)
				End(failure);
		}
		buffer->Recycle();
	}
	fDuration = fTrack->Duration();
	status_t closed = _CloseFile();
	fFailure = failure != B_OK ? failure : closed;
	_Report();
	// The target may delete this object once told: nothing is touched after.
	sem_id done = fDone;
	_Tell();
	release_sem(done);
}


status_t
VRecording::_Write(BBuffer* buffer)
{
	const media_header* header = buffer->Header();
	size_t size = std::min<size_t>(header->size_used, buffer->SizeAvailable());
	bool keyFrame = fEncodes || (header->u.encoded_video.field_flags & B_MEDIA_KEY_FRAME) != 0;
	// A stream kept as it came starts where it can be decoded.
	if (!fKeyFrameSeen && !keyFrame)
		return B_OK;
	fKeyFrameSeen = true;
	if (fFirstTime < 0)
		fFirstTime = header->start_time;
	media_encode_info info;
	info.start_time = header->start_time - fFirstTime;
	info.flags = keyFrame ? B_MEDIA_KEY_FRAME : 0;
	// A picture that would show before the first cannot be kept. Pictures
	// to encode come at most at the source's rate: a producer that starts
	// its clock again when its connection to the screen is made anew (the
	// window resized, full screen) sends one a moment after the last, which
	// is left out.
	if (info.start_time < 0)
		return B_OK;
	if (fEncodes && fFrames > 0 && info.start_time < fLastTime + _FramePeriod() / 2)
		return B_OK;
	status_t status;
	if (fEncodes) {
		const media_video_display_info& display = fFormat.u.raw_video.display;
		if (size < size_t(display.bytes_per_row) * display.line_count)
			return B_OK;
		status = fTrack->WriteFrames(buffer->Data(), int64(1), &info);
	} else {
		if (size == 0)
			return B_OK;
		status = fTrack->WriteChunk(static_cast<char*>(buffer->Data()), size, &info);
	}
	if (status == B_OK) {
		fLastTime = std::max(fLastTime, info.start_time);
		fFrames++;
	}
	return status;
}


bigtime_t
VRecording::_FramePeriod() const
{
	float rate = fFormat.u.raw_video.field_rate;
	return rate > 0 ? static_cast<bigtime_t>(1000000.0 / rate) : 0;
}


status_t
VRecording::_CloseFile()
{
	status_t status = fMediaFile->CloseFile();
	fFile.Unlock();
	fFile.Unset();
	if (fFrames == 0)
		BEntry(fPath.Path()).Remove();
	return status;
}


void
VRecording::_Report() const
{
	if (fFrames == 0) {
		fprintf(stderr, "vix2: nothing was recorded; \"%s\" is not kept\n", fPath.Path());
		return;
	}
	if (fFailure != B_OK) {
		fprintf(stderr,
			"vix2: recording to \"%s\" stopped: %s; what was written until then is kept\n",
			fPath.Path(), strerror(fFailure));
		return;
	}
	fprintf(stderr, "vix2: recorded %.1f s (%lld frames) to \"%s\"\n", fDuration / 1e6,
		static_cast<long long>(fFrames), fPath.Path());
}


void
VRecording::_Tell()
{
	BMessage message(kRecordingEnded);
	message.AddPointer("recording", this);
	fTarget.SendMessage(&message);
}
