#include "VideoFileReader.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <chrono>

#include <OS.h>

#include "VideoFrameConverter.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
}


namespace {

// Frames decoded ahead of the player.
const size_t kReadAhead = 3;
// Packets kept for a recording, read but not yet shown: a few seconds.
const size_t kMostKeptPackets = 256;
// Frames kept for reuse once the player gives them back: those read
// ahead, the one shown and one the player keeps.
const size_t kSpareFrames = kReadAhead + 2;
// A second of decoding this many pixels keeps one thread well under half
// busy (H.264 decodes at 300 to 500 million pixels a second on one core of
// the machines measured, less for heavy streams).
const double kPixelsPerThread = 100e6;
const int32 kMaximumDecoderThreads = 16;
// A failing stream is tried at most this often in a row.
const int32 kMaximumDecodeErrors = 50;
// The pauses between attempts to open a lost stream again.
const bigtime_t kFirstPause = 1000000;
const bigtime_t kLongestPause = 30000000;
// A picture this little after a seek's position still lies at it: time
// bases round.
const double kPositionTolerance = 0.0005;
// Finding a file's end reads at most this many packets from a point, and
// halves the doubt this often where the index claims more than there is;
// all within this time.
const int32 kEndPackets = 2000;
const int32 kEndSearchSteps = 24;
const bigtime_t kEndSearchTime = 1000000;

std::atomic<double> sPauseScale(1.0);


std::string
ErrorText(int error)
{
	char text[AV_ERROR_MAX_STRING_SIZE] = {};
	av_strerror(error, text, sizeof(text));
	return text;
}

} // namespace


VideoFileReader::VideoFileReader()
	: fFormat(nullptr),
	  fDecoder(nullptr),
	  fPacket(nullptr),
	  fStream(-1),
	  fTimeBase(0),
	  fStartSeconds(0),
	  fReadTimeout(0),
	  fReadDeadline(0),
	  fQuit(false),
	  fReconnectNow(false),
	  fDeinterlacing(PictureFilter::kDeinterlaceAuto),
	  fKeepsPackets(false),
	  fPacketsBroken(false),
	  fLoops(false),
	  fSeekTo(-1),
	  fSeekPosition(-1),
	  fBeforePosition { nullptr, 0 },
	  fEnded(false)
{
}


VideoFileReader::~VideoFileReader()
{
	Stop();
	_Close();
	for (AVFrame* frame : fSpareFrames)
		av_frame_free(&frame);
}


int
VideoFileReader::_Interrupted(void* data)
{
	VideoFileReader* reader = static_cast<VideoFileReader*>(data);
	return reader->fQuit || reader->fReconnectNow || system_time() > reader->fReadDeadline ? 1 : 0;
}


status_t
VideoFileReader::Open(const char* url, bigtime_t readTimeout)
{
	fURL = url;
	fReadTimeout = readTimeout;
	status_t status = _OpenInput(url, &fInfo);
	fInfo.live = status == B_OK && strncmp(url, "file:", 5) != 0 && fInfo.duration <= 0;
	return status;
}


status_t
VideoFileReader::_OpenInput(const char* url, Info* info)
{
	_Close();
	QuietLibraryLog();
	fReadDeadline = system_time() + fReadTimeout;
	fFormat = avformat_alloc_context();
	if (fFormat == nullptr)
		return B_NO_MEMORY;
	fFormat->interrupt_callback.callback = &_Interrupted;
	fFormat->interrupt_callback.opaque = this;
	// A file may only read files: a playlist or a concatenation inside it
	// never makes the reader open a network address or a device.
	AVDictionary* options = nullptr;
	if (strncmp(url, "file:", 5) == 0)
		av_dict_set(&options, "protocol_whitelist", "file,crypto,data", 0);
	// Opening and probing are bounded by the same deadline.
	int opened = avformat_open_input(&fFormat, url, nullptr, &options);
	av_dict_free(&options);
	if (opened < 0) {
		fFormat = nullptr;
		return _StatusOf(opened);
	}
	int probed = avformat_find_stream_info(fFormat, nullptr);
	if (probed < 0) {
		_Close();
		return _StatusOf(probed);
	}
	const AVCodec* codec = nullptr;
	fStream = av_find_best_stream(fFormat, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
	if (fStream < 0 || codec == nullptr) {
		_Close();
		return B_MEDIA_BAD_FORMAT;
	}
	AVStream* stream = fFormat->streams[fStream];
	fDecoder = avcodec_alloc_context3(codec);
	if (fDecoder == nullptr || avcodec_parameters_to_context(fDecoder, stream->codecpar) < 0) {
		_Close();
		return B_NO_MEMORY;
	}
	AVRational rate = av_guess_frame_rate(fFormat, stream, nullptr);
	double frameRate = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 0;
	fDecoder->thread_count = DecoderThreadsFor(fDecoder->width, fDecoder->height, frameRate);
	if (avcodec_open2(fDecoder, codec, nullptr) < 0 || fDecoder->width <= 0
		|| fDecoder->height <= 0) {
		_Close();
		return B_MEDIA_BAD_FORMAT;
	}
	fTimeBase = av_q2d(stream->time_base);
	fStartSeconds = stream->start_time != AV_NOPTS_VALUE ? stream->start_time * fTimeBase : 0;
	info->width = fDecoder->width;
	info->height = fDecoder->height;
	info->frameRate = frameRate > 0 ? float(frameRate) : 25.0f;
	info->codec = codec->name;
	info->duration = fFormat->duration > 0 ? double(fFormat->duration) / AV_TIME_BASE : 0;
	info->seekable = fFormat->pb != nullptr && (fFormat->pb->seekable & AVIO_SEEKABLE_NORMAL) != 0
		&& info->duration > 0;
	_ReadDisplayShape(stream, info);
	const AVCodecParameters* parameters = stream->codecpar;
	const int32_t* matrix = reinterpret_cast<const int32_t*>(
		av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, nullptr));
	static const int32_t kUpright[9] = { 1 << 16, 0, 0, 0, 1 << 16, 0, 0, 0, 1 << 30 };
	bool turned = matrix != nullptr && memcmp(matrix, kUpright, sizeof(kUpright)) != 0;
	info->codecID = turned ? AV_CODEC_ID_NONE : parameters->codec_id;
	info->setUp.assign(parameters->extradata, parameters->extradata + parameters->extradata_size);
	info->videoDelay = std::max(parameters->video_delay, fDecoder->has_b_frames);
	AVRational aspect = av_guess_sample_aspect_ratio(fFormat, stream, nullptr);
	info->sampleAspectNumerator = aspect.num;
	info->sampleAspectDenominator = aspect.den;
	return B_OK;
}


int32
VideoFileReader::DecoderThreadsFor(int32 width, int32 height, double frameRate)
{
	if (width <= 0 || height <= 0)
		return 1;
	double rate = frameRate > 0 && frameRate < 1000 ? frameRate : 30;
	double threads = std::ceil(double(width) * height * rate / kPixelsPerThread);
	int32 processors = static_cast<int32>(std::max(1u, std::thread::hardware_concurrency()));
	return static_cast<int32>(
		std::clamp<double>(threads, 1, std::min(processors, kMaximumDecoderThreads)));
}


status_t
VideoFileReader::_StatusOf(int error) const
{
	// The read deadline ends a read through the interrupt.
	if (error == AVERROR_EXIT && !fQuit && !fReconnectNow)
		return B_TIMED_OUT;
	if (error == AVERROR_HTTP_NOT_FOUND)
		return B_ENTRY_NOT_FOUND;
	if (error == AVERROR_HTTP_FORBIDDEN || error == AVERROR_HTTP_UNAUTHORIZED)
		return B_PERMISSION_DENIED;
	// The library's own codes are tags far below the system's errors.
	if (error < 0 && error > -4096)
		return B_FROM_POSIX_ERROR(-error);
	return B_MEDIA_BAD_FORMAT;
}


status_t
VideoFileReader::ReadFirstFrame()
{
	if (fFormat == nullptr || fThread.joinable())
		return B_NO_INIT;
	AVFrame* frame;
	{
		std::lock_guard<std::mutex> locker(fLock);
		frame = _SpareFrame();
	}
	if (frame == nullptr)
		return B_NO_MEMORY;
	std::string failure;
	status_t status = B_OK;
	if (!_ReadFrame(frame, &failure, &status, system_time() + 2 * fReadTimeout)) {
		std::lock_guard<std::mutex> locker(fLock);
		_Keep(frame);
		return status;
	}
	// The reader thread has not started: the filter is this one's.
	std::vector<Queued> pictures;
	_Filter(frame, pictures);
	std::lock_guard<std::mutex> locker(fLock);
	fFrames.insert(fFrames.end(), pictures.begin(), pictures.end());
	return B_OK;
}


// The stream's display matrix and field order, for the filter, and the
// picture's size as it is shown.
void
VideoFileReader::_ReadDisplayShape(const AVStream* stream, Info* info)
{
	size_t size = 0;
	const uint8_t* matrix = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
	if (size < 9 * sizeof(int32))
		matrix = nullptr;
	fPictures.SetStream(reinterpret_cast<const int32*>(matrix), stream->codecpar->field_order);

	AVRational aspect
		= av_guess_sample_aspect_ratio(fFormat, const_cast<AVStream*>(stream), nullptr);
	info->displayWidth = info->width;
	info->displayHeight = info->height;
	if (aspect.num > 0 && aspect.den > 0)
		info->displayWidth = std::max<int32>(1, lround(info->width * av_q2d(aspect)));
	std::string orientation = PictureFilter::OrientationFor(reinterpret_cast<const int32*>(matrix));
	if (orientation.find("transpose") != std::string::npos)
		std::swap(info->displayWidth, info->displayHeight);
}


void
VideoFileReader::MeasureEnd()
{
	if (!fInfo.seekable || fFormat == nullptr || fThread.joinable()
		|| fURL.compare(0, 5, "file:") != 0) {
		return;
	}
	// On a reading of its own, so that the one the pictures come from stays
	// where the probe left it (a transport stream sought back to its start
	// may not start with its first picture).
	fReadDeadline = system_time() + std::min(fReadTimeout, kEndSearchTime);
	AVFormatContext* format = avformat_alloc_context();
	if (format == nullptr)
		return;
	format->interrupt_callback = fFormat->interrupt_callback;
	AVDictionary* options = nullptr;
	av_dict_set(&options, "protocol_whitelist", "file,crypto,data", 0);
	int opened = avformat_open_input(&format, fURL.c_str(), nullptr, &options);
	av_dict_free(&options);
	if (opened < 0)
		return;
	if (fStream < int(format->nb_streams))
		_MeasureEndIn(format);
	avformat_close_input(&format);
}


void
VideoFileReader::_MeasureEndIn(AVFormatContext* format)
{
	double claimed = fInfo.duration;
	double end = -1;
	bool measured = _LastEndFrom(format, claimed, &end);
	if (measured && end < 0) {
		// The index names packets the file does not hold (a copy cut short
		// whose index came first): the last time that still reads.
		double low = 0;
		double high = claimed;
		for (int32 step = 0; step < kEndSearchSteps; step++) {
			double middle = (low + high) / 2;
			if (_ReadsPacketAt(format, middle))
				low = middle;
			else
				high = middle;
		}
		measured = _LastEndFrom(format, low, &end);
	}
	// Only ever shorter: a claim beyond the packets is a file cut short, a
	// last packet beyond the claim more likely a broken time.
	if (measured && end > 0 && end < claimed)
		fInfo.duration = end;
	fReadDeadline = system_time() + fReadTimeout;
}


bool
VideoFileReader::_LastEndFrom(AVFormatContext* format, double seconds, double* outEnd)
{
	*outEnd = -1;
	int64_t target = static_cast<int64_t>((seconds + fStartSeconds) / fTimeBase);
	if (av_seek_frame(format, fStream, target, AVSEEK_FLAG_BACKWARD) < 0)
		return false;
	AVPacket* packet = av_packet_alloc();
	if (packet == nullptr)
		return false;
	double framePeriod = 1.0 / fInfo.frameRate;
	bool reachedEnd = false;
	for (int32 count = 0; count < kEndPackets; count++) {
		int result = av_read_frame(format, packet);
		if (result == AVERROR(EAGAIN))
			continue;
		if (result < 0) {
			// Whatever stops the reading but the deadline is the end of
			// what the file holds.
			reachedEnd = result != AVERROR_EXIT;
			break;
		}
		int64_t time = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
		if (packet->stream_index == fStream && (packet->flags & AV_PKT_FLAG_CORRUPT) == 0
			&& time != AV_NOPTS_VALUE) {
			double duration = packet->duration > 0 ? packet->duration * fTimeBase : framePeriod;
			*outEnd = std::max(*outEnd, _SecondsOf(time) + duration);
		}
		av_packet_unref(packet);
	}
	av_packet_free(&packet);
	return reachedEnd;
}


bool
VideoFileReader::_ReadsPacketAt(AVFormatContext* format, double seconds)
{
	int64_t target = static_cast<int64_t>((seconds + fStartSeconds) / fTimeBase);
	if (av_seek_frame(format, fStream, target, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY) < 0)
		return false;
	AVPacket* packet = av_packet_alloc();
	if (packet == nullptr)
		return false;
	bool reads = false;
	for (int32 count = 0; count < kEndPackets; count++) {
		if (av_read_frame(format, packet) < 0)
			break;
		bool ours = packet->stream_index == fStream;
		reads = ours && (packet->flags & AV_PKT_FLAG_CORRUPT) == 0;
		av_packet_unref(packet);
		if (ours)
			break;
	}
	av_packet_free(&packet);
	return reads;
}


double
VideoFileReader::_SecondsOf(int64_t timestamp) const
{
	return timestamp * fTimeBase - fStartSeconds;
}


void
VideoFileReader::_Close()
{
	av_packet_free(&fPacket);
	avcodec_free_context(&fDecoder);
	if (fFormat != nullptr)
		avformat_close_input(&fFormat);
	fStream = -1;
}


void
VideoFileReader::Start()
{
	// Assigning to a thread that is still joinable would terminate the process.
	if (fThread.joinable() || fFormat == nullptr)
		return;
	fQuit = false;
	fThread = std::thread([this]() { _Run(); });
}


void
VideoFileReader::Stop()
{
	{
		std::lock_guard<std::mutex> locker(fLock);
		fQuit = true;
	}
	fChanged.notify_all();
	if (fThread.joinable())
		fThread.join();
	fPictures.Reset();
	std::lock_guard<std::mutex> locker(fLock);
	_Clear();
	av_frame_free(&fBeforePosition.frame);
	fSeekPosition = -1;
}


void
VideoFileReader::_Clear()
{
	for (Queued& queued : fFrames)
		_Keep(queued.frame);
	fFrames.clear();
	_DropPackets();
}


void
VideoFileReader::SetKeepsPackets(bool keeps)
{
	if (fKeepsPackets.load() == keeps)
		return;
	std::lock_guard<std::mutex> locker(fLock);
	fKeepsPackets = keeps;
	// What is kept starts where it can be decoded.
	_DropPackets();
}


bool
VideoFileReader::TakePacket(double upTo, KeptPacket* outPacket)
{
	std::lock_guard<std::mutex> locker(fLock);
	if (fPackets.empty() || fPackets.front().decodeAt > upTo + 0.001)
		return false;
	*outPacket = fPackets.front();
	fPackets.pop_front();
	return true;
}


// With fLock held. What is kept after this starts with a picture that
// decodes by itself.
void
VideoFileReader::_DropPackets()
{
	for (KeptPacket& kept : fPackets)
		av_packet_free(&kept.packet);
	fPackets.clear();
	fPacketsBroken = true;
}


void
VideoFileReader::_KeepPacket(const AVPacket* packet)
{
	bool keyFrame = (packet->flags & AV_PKT_FLAG_KEY) != 0;
	int64_t shown = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
	int64_t decoded = packet->dts != AV_NOPTS_VALUE ? packet->dts : packet->pts;
	if (shown == AV_NOPTS_VALUE)
		return;
	std::lock_guard<std::mutex> locker(fLock);
	if (fPackets.size() >= kMostKeptPackets) {
		// The player is that far behind: what was kept is of no use now.
		_DropPackets();
	}
	if (fPacketsBroken && !keyFrame)
		return;
	fPacketsBroken = false;
	KeptPacket kept;
	kept.packet = av_packet_clone(packet);
	if (kept.packet == nullptr)
		return;
	kept.showAt = shown * fTimeBase - fStartSeconds;
	kept.decodeAt = decoded * fTimeBase - fStartSeconds;
	kept.keyFrame = keyFrame;
	fPackets.push_back(kept);
}


void
VideoFileReader::Recycle(AVFrame* frame)
{
	if (frame == nullptr)
		return;
	std::lock_guard<std::mutex> locker(fLock);
	_Keep(frame);
}


// With fLock held.
void
VideoFileReader::_Keep(AVFrame* frame)
{
	av_frame_unref(frame);
	if (fSpareFrames.size() < kSpareFrames)
		fSpareFrames.push_back(frame);
	else
		av_frame_free(&frame);
}


// With fLock held.
AVFrame*
VideoFileReader::_SpareFrame()
{
	if (fSpareFrames.empty())
		return av_frame_alloc();
	AVFrame* frame = fSpareFrames.back();
	fSpareFrames.pop_back();
	return frame;
}


void
VideoFileReader::SetLoops(bool loops)
{
	{
		std::lock_guard<std::mutex> locker(fLock);
		fLoops = loops;
		if (!loops || !fEnded || !fFailure.empty() || !fInfo.seekable)
			return;
		fEnded = false;
		fSeekTo = 0;
		fStatus.state = kPlaying;
	}
	fChanged.notify_all();
}


void
VideoFileReader::SetDeinterlacing(PictureFilter::Deinterlacing mode)
{
	fDeinterlacing = mode;
}


void
VideoFileReader::Seek(double seconds)
{
	{
		std::lock_guard<std::mutex> locker(fLock);
		fSeekTo = seconds < 0 ? 0 : seconds;
		fEnded = false;
		if (fStatus.state == kEnded)
			fStatus.state = kPlaying;
		_Clear();
	}
	fChanged.notify_all();
}


void
VideoFileReader::Reconnect()
{
	{
		std::lock_guard<std::mutex> locker(fLock);
		if (!fInfo.live)
			return;
		fReconnectNow = true;
	}
	fChanged.notify_all();
}


VideoFileReader::Status
VideoFileReader::StreamStatus()
{
	std::lock_guard<std::mutex> locker(fLock);
	return fStatus;
}


bigtime_t
VideoFileReader::PauseAfter(int32 failures)
{
	bigtime_t pause = kFirstPause;
	for (int32 i = 0; i < failures && pause < kLongestPause; i++)
		pause *= 2;
	return std::min(pause, kLongestPause);
}


void
VideoFileReader::SetPauseScaleForTesting(double scale)
{
	sPauseScale = scale;
}


void
VideoFileReader::_Reopen(const std::string& reason)
{
	std::string why = reason;
	{
		std::lock_guard<std::mutex> locker(fLock);
		fStatus.losses++;
		fStatus.lossReason = reason;
	}
	for (int32 failures = 0; !fQuit; failures++) {
		{
			std::unique_lock<std::mutex> locker(fLock);
			_Clear();
			// Asked to at once: no pause.
			bigtime_t pause = fReconnectNow
				? 0
				: static_cast<bigtime_t>(PauseAfter(failures) * sPauseScale.load());
			fStatus.state = kReconnecting;
			fStatus.reason = why;
			fStatus.retryAt = system_time() + pause;
			fChanged.wait_for(locker, std::chrono::microseconds(pause),
				[this]() { return fQuit || fReconnectNow; });
			if (fQuit)
				return;
			fReconnectNow = false;
			fStatus.retryAt = system_time();
		}
		Info info;
		status_t status = _OpenInput(fURL.c_str(), &info);
		if (status == B_OK) {
			// What the filter held of the stream before is of another time.
			fPictures.Reset();
			std::lock_guard<std::mutex> locker(fLock);
			fStatus.state = kPlaying;
			fStatus.reason.clear();
			fStatus.reopenings++;
			fSeekTo = -1;
			return;
		}
		if (fQuit)
			return;
		why = strerror(status);
	}
}


AVFrame*
VideoFileReader::TakeFrame(double* outSeconds)
{
	std::lock_guard<std::mutex> locker(fLock);
	if (fFrames.empty())
		return nullptr;
	Queued queued = fFrames.front();
	fFrames.pop_front();
	fChanged.notify_all();
	*outSeconds = queued.seconds;
	return queued.frame;
}


bool
VideoFileReader::PeekTime(double* outSeconds)
{
	std::lock_guard<std::mutex> locker(fLock);
	if (fFrames.empty())
		return false;
	*outSeconds = fFrames.front().seconds;
	return true;
}


bool
VideoFileReader::Ended(std::string* outFailure)
{
	std::lock_guard<std::mutex> locker(fLock);
	if (outFailure != nullptr)
		*outFailure = fFailure;
	return fEnded && fFrames.empty();
}


bool
VideoFileReader::_ReadFrame(
	AVFrame* frame, std::string* outFailure, status_t* outStatus, bigtime_t until)
{
	status_t status = B_OK;
	if (outStatus == nullptr)
		outStatus = &status;
	if (fPacket == nullptr)
		fPacket = av_packet_alloc();
	AVPacket* packet = fPacket;
	if (packet == nullptr) {
		*outFailure = "out of memory";
		*outStatus = B_NO_MEMORY;
		return false;
	}
	int32 errors = 0;
	bool got = false;
	bool draining = false;
	while (!got && !fQuit) {
		int result = avcodec_receive_frame(fDecoder, frame);
		if (result >= 0) {
			got = true;
			break;
		}
		if (result == AVERROR_EOF) {
			*outFailure = "";
			// The end, before any frame was taken out of it.
			*outStatus = B_BAD_DATA;
			break;
		}
		if (result != AVERROR(EAGAIN)) {
			// A frame that does not decode is passed over, up to a point.
			if (++errors > kMaximumDecodeErrors) {
				*outFailure = ErrorText(result);
				*outStatus = B_BAD_DATA;
				break;
			}
		}
		if (draining)
			continue;
		fReadDeadline = std::min(system_time() + fReadTimeout, until);
		result = av_read_frame(fFormat, packet);
		if (result < 0) {
			if (result != AVERROR_EOF && !fQuit) {
				*outFailure = _ReadFailureText(result);
				*outStatus = _StatusOf(result);
				break;
			}
			// The end: what the decoder still holds comes out.
			draining = true;
			avcodec_send_packet(fDecoder, nullptr);
			continue;
		}
		if (packet->stream_index == fStream) {
			if (fKeepsPackets)
				_KeepPacket(packet);
			if (avcodec_send_packet(fDecoder, packet) < 0 && ++errors > kMaximumDecodeErrors) {
				*outFailure = "the stream does not decode";
				*outStatus = B_BAD_DATA;
				av_packet_unref(packet);
				break;
			}
		}
		av_packet_unref(packet);
	}
	av_packet_unref(packet);
	return got;
}


std::string
VideoFileReader::_ReadFailureText(int error) const
{
	// The read deadline ends a read through the interrupt, which the
	// library reports as an exit that was asked for.
	if (error == AVERROR_EXIT && !fQuit) {
		char text[64];
		snprintf(text, sizeof(text), "no data for %g s", fReadTimeout / 1000000.0);
		return text;
	}
	return ErrorText(error);
}


void
VideoFileReader::_Run()
{
	// The pictures of one frame, in room kept from frame to frame.
	std::vector<Queued> pictures;
	while (!fQuit) {
		{
			std::unique_lock<std::mutex> locker(fLock);
			fChanged.wait(locker, [this]() {
				return fQuit || fSeekTo >= 0 || fReconnectNow
					|| (!fEnded && fFrames.size() < kReadAhead);
			});
			if (fQuit)
				break;
			if (fSeekTo >= 0) {
				double seconds = fSeekTo;
				fSeekTo = -1;
				locker.unlock();
				_SeekTo(seconds);
				continue;
			}
		}
		AVFrame* frame;
		{
			std::lock_guard<std::mutex> locker(fLock);
			frame = _SpareFrame();
		}
		std::string failure;
		bool got = frame != nullptr && _ReadFrame(frame, &failure);
		// Filtered outside the lock, which the player takes for every frame.
		pictures.clear();
		if (got)
			_Filter(frame, pictures);
		else {
			if (frame != nullptr) {
				std::lock_guard<std::mutex> locker(fLock);
				_Keep(frame);
			}
			// The end: what the filter held back comes out.
			if (!fQuit) {
				fPictures.Flush();
				_TakePictures(pictures);
			}
		}
		std::unique_lock<std::mutex> locker(fLock);
		if (fSeekTo >= 0) {
			// Read before the seek: not wanted any more.
			for (Queued& picture : pictures)
				_Keep(picture.frame);
			continue;
		}
		for (Queued& picture : pictures)
			_Deliver(picture);
		if (got)
			continue;
		if (fQuit)
			break;
		_EndOfSeek();
		if (failure.empty() && fLoops && fInfo.seekable) {
			fSeekTo = 0;
			continue;
		}
		if (fInfo.live) {
			// A live stream has no end: what ended it is a loss.
			std::string reason = fReconnectNow ? "restarted"
				: failure.empty()              ? "the stream ended"
											   : failure;
			locker.unlock();
			_Reopen(reason);
			continue;
		}
		fFailure = failure;
		fEnded = true;
		fStatus.state = failure.empty() ? kEnded : kFailed;
		fStatus.reason = failure;
	}
}


// The frame's picture, or pictures, upright and deinterlaced as asked,
// with the sample aspect the container says, else the codec, and the time
// from the stream's start.
void
VideoFileReader::_Filter(AVFrame* frame, std::vector<Queued>& pictures)
{
	frame->sample_aspect_ratio
		= av_guess_sample_aspect_ratio(fFormat, fFormat->streams[fStream], frame);
	int64_t time = frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp
																  : frame->pts;
	double seconds = time != AV_NOPTS_VALUE ? time * fTimeBase - fStartSeconds : 0;
	fPictures.SetDeinterlacing(static_cast<PictureFilter::Deinterlacing>(fDeinterlacing.load()));
	if (!fPictures.Wants(frame)) {
		// After what a graph it no longer needs gave up.
		_TakePictures(pictures);
		pictures.push_back({ frame, seconds });
		return;
	}
	fPictures.Add(frame, llround(seconds * 1000000));
	{
		std::lock_guard<std::mutex> locker(fLock);
		_Keep(frame);
	}
	_TakePictures(pictures);
}


void
VideoFileReader::_TakePictures(std::vector<Queued>& pictures)
{
	bigtime_t time;
	while (AVFrame* picture = fPictures.Take(&time))
		pictures.push_back({ picture, time / 1000000.0 });
}


void
VideoFileReader::_SeekTo(double seconds)
{
	fReadDeadline = system_time() + fReadTimeout;
	int64_t target = static_cast<int64_t>((seconds + fStartSeconds) / fTimeBase);
	av_seek_frame(fFormat, fStream, target, AVSEEK_FLAG_BACKWARD);
	avcodec_flush_buffers(fDecoder);
	fPictures.Reset();
	std::lock_guard<std::mutex> locker(fLock);
	fSeekPosition = seconds;
	av_frame_free(&fBeforePosition.frame);
	// Packets read since the seek was asked for are of the old position
	// (several positions may be asked for before the first is reached).
	_DropPackets();
}


void
VideoFileReader::_Deliver(const Queued& picture)
{
	if (fSeekPosition >= 0) {
		// Decoded only to reach the picture shown at the position: the
		// latest at or before it, known once the next one comes.
		if (picture.seconds <= fSeekPosition + kPositionTolerance) {
			av_frame_free(&fBeforePosition.frame);
			fBeforePosition = picture;
			return;
		}
		_EndOfSeek();
	}
	fFrames.push_back(picture);
}


void
VideoFileReader::_EndOfSeek()
{
	fSeekPosition = -1;
	if (fBeforePosition.frame == nullptr)
		return;
	fFrames.push_back(fBeforePosition);
	fBeforePosition.frame = nullptr;
}
