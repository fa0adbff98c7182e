/*
 * Writes one video track through a file writer, either by encoding raw frames or by passing on
 * chunks that are already encoded. Having an encoder decides which: WriteFrames() works only with
 * one, WriteChunk() only without. _AddStream() must have succeeded before either, as it gives the
 * track its stream number, and _Drain() later writes what the encoder still holds. Both ways end
 * in _WritePacket() and then _Counted(), which keeps the times that Duration() and the default
 * start times rest on.
 */
#include <MediaTrack.h>

#include <string.h>

#include <algorithm>

#include "MediaFileWriter.h"
#include "TrackEncoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
}


namespace {

// Microseconds, that is 25 frames a second, for formats that state no rate.
const bigtime_t kFallbackFramePeriod = 40000;
// More pictures held back than any codec's profile allows is not believed.
const int16 kMaximumReorder = 16;

} // namespace


media_encode_info::media_encode_info()
{
	memset(static_cast<void*>(this), 0, sizeof(*this));
}


BMediaTrack::BMediaTrack(BPrivate::MediaFileWriter* writer, int32 stream,
	std::unique_ptr<BPrivate::TrackEncoder> encoder, const media_format& format,
	const media_codec_info* codec)
	: fWriter(writer),
	  fStream(stream),
	  fEncoder(std::move(encoder)),
	  fFormat(format),
	  fCodec(),
	  fEncodes(fEncoder != nullptr),
	  fFrames(0),
	  fFirstTime(0),
	  fLastTime(0),
	  fFramePeriod(kFallbackFramePeriod),
	  fLastDecodingTime(INT64_MIN)
{
	memset(&fCodec, 0, sizeof(fCodec));
	if (codec != nullptr)
		fCodec = *codec;
	// A rate of 30 gives a period of 33333 microseconds, the fraction being dropped.
	float rate = fFormat.u.encoded_video.output.field_rate;
	if (rate > 0)
		fFramePeriod = static_cast<bigtime_t>(1000000.0 / rate);
}


BMediaTrack::~BMediaTrack()
{
}


status_t
BMediaTrack::InitCheck() const
{
	return fWriter != nullptr ? B_OK : B_NO_INIT;
}


status_t
BMediaTrack::EncodedFormat(media_format* format) const
{
	if (format == nullptr)
		return B_BAD_VALUE;
	*format = fFormat;
	return B_OK;
}


status_t
BMediaTrack::GetCodecInfo(media_codec_info* info) const
{
	if (info == nullptr)
		return B_BAD_VALUE;
	// A track fed with chunks has no codec at work to tell of.
	if (!fEncodes)
		return B_BAD_TYPE;
	*info = fCodec;
	return B_OK;
}


int64
BMediaTrack::CountFrames() const
{
	return fFrames;
}


bigtime_t
BMediaTrack::Duration() const
{
	// The last frame counts for a full period: frames at 0, 40000 and 80000 with a period of 40000
	// last 120000.
	return fFrames > 0 ? fLastTime - fFirstTime + fFramePeriod : 0;
}


status_t
BMediaTrack::WriteFrames(const void* data, int32 frameCount, int32 flags)
{
	media_encode_info info;
	info.flags = static_cast<uint32>(flags);
	// The first frame starts at 0, each later one a period after the latest so far.
	info.start_time = fFrames > 0 ? fLastTime + fFramePeriod : 0;
	return WriteFrames(data, static_cast<int64>(frameCount), &info);
}


status_t
BMediaTrack::WriteFrames(const void* data, int64 frameCount, media_encode_info* info)
{
	if (!fEncodes)
		return B_BAD_TYPE;
	if (fStream < 0)
		return B_NO_INIT;
	if (data == nullptr || info == nullptr || frameCount != 1)
		return B_BAD_VALUE;
	// Frames are encoded in the order they are shown.
	if (info->start_time < 0 || (fFrames > 0 && info->start_time <= fLastTime))
		return B_BAD_VALUE;
	// The encoder may keep pictures back, so packets written during this call need not belong to
	// this frame.
	status_t status
		= fEncoder->Encode(data, info->start_time, (info->flags & B_MEDIA_KEY_FRAME) != 0,
			[this](AVPacket* packet) { return _WritePacket(packet); });
	if (status == B_OK)
		_Counted(info->start_time);
	return status;
}


status_t
BMediaTrack::WriteChunk(char* data, size_t size, uint32 flags)
{
	media_encode_info info;
	info.flags = flags;
	info.start_time = fFrames > 0 ? fLastTime + fFramePeriod : 0;
	return WriteChunk(data, size, &info);
}


status_t
BMediaTrack::WriteChunk(char* data, size_t size, media_encode_info* info)
{
	if (fEncodes)
		return B_BAD_TYPE;
	if (fStream < 0)
		return B_NO_INIT;
	// Chunks come in the order they decode, which is not always the order
	// they are shown in.
	if (data == nullptr || size == 0 || size > INT32_MAX / 2 || info == nullptr
		|| info->start_time < 0) {
		return B_BAD_VALUE;
	}
	AVPacket* packet = av_packet_alloc();
	if (packet == nullptr)
		return B_NO_MEMORY;
	// The chunk is the caller's: the packet only points at it.
	packet->data = reinterpret_cast<uint8_t*>(data);
	// Fits, because sizes above INT32_MAX / 2 were refused.
	packet->size = static_cast<int>(size);
	packet->pts = info->start_time;
	packet->dts = _DecodingTime(info->start_time);
	packet->duration = fFramePeriod;
	if ((info->flags & B_MEDIA_KEY_FRAME) != 0)
		packet->flags |= AV_PKT_FLAG_KEY;
	status_t status = _WritePacket(packet);
	// The pointer is taken back before the packet is freed, so the caller's memory stays the
	// caller's.
	packet->data = nullptr;
	packet->size = 0;
	av_packet_free(&packet);
	if (status == B_OK)
		_Counted(info->start_time);
	return status;
}


status_t
BMediaTrack::Flush()
{
	// Flushes the writer only; pictures still inside the encoder wait for _Drain().
	return fWriter->Flush();
}


status_t
BMediaTrack::SetQuality(float quality)
{
	if (!fEncodes)
		return B_BAD_TYPE;
	// Quality has to be settled before _AddStream() opens the encoder.
	if (fEncoder->IsOpen())
		return B_NOT_ALLOWED;
	if (quality < 0 || quality > 1)
		return B_BAD_VALUE;
	fEncoder->SetQuality(quality);
	return B_OK;
}


status_t
BMediaTrack::GetQuality(float* quality)
{
	if (quality == nullptr)
		return B_BAD_VALUE;
	if (!fEncodes)
		return B_BAD_TYPE;
	*quality = fEncoder->Quality();
	return B_OK;
}


// Describes the track to the writer. With an encoder the description comes from opening it,
// otherwise from the format the caller gave.
status_t
BMediaTrack::_AddStream()
{
	AVCodecParameters* parameters = avcodec_parameters_alloc();
	if (parameters == nullptr)
		return B_NO_MEMORY;
	status_t status = B_OK;
	if (fEncodes) {
		status = fEncoder->Open(fWriter->KeepsSetUpInHeader(), parameters);
		if (status == B_OK) {
			// Put back into the format so that EncodedFormat() reports what the encoder actually
			// set up.
			fFormat.SetMetaData(parameters->extradata, parameters->extradata_size);
			fFormat.u.encoded_video.backward_history = static_cast<int16>(parameters->video_delay);
		}
	} else {
		const media_encoded_video_format& video = fFormat.u.encoded_video;
		parameters->codec_type = AVMEDIA_TYPE_VIDEO;
		parameters->codec_id = static_cast<AVCodecID>(video.encoding);
		parameters->width = static_cast<int>(fFormat.Width());
		parameters->height = static_cast<int>(fFormat.Height());
		// Held to the same range as in _DecodingTime(), so the stated delay and the decoding times
		// agree: 20 becomes 16, -1 becomes 0.
		parameters->video_delay = std::clamp<int16>(video.backward_history, 0, kMaximumReorder);
		if (video.output.pixel_width_aspect != 0 && video.output.pixel_height_aspect != 0) {
			parameters->sample_aspect_ratio
				= AVRational { video.output.pixel_width_aspect, video.output.pixel_height_aspect };
		}
		if (fFormat.MetaDataSize() > 0) {
			size_t size = static_cast<size_t>(fFormat.MetaDataSize());
			// Allocated by libav because avcodec_parameters_free() frees it, with the zeroed
			// padding its readers may run into.
			parameters->extradata
				= static_cast<uint8_t*>(av_mallocz(size + AV_INPUT_BUFFER_PADDING_SIZE));
			if (parameters->extradata == nullptr)
				status = B_NO_MEMORY;
			else {
				memcpy(parameters->extradata, fFormat.MetaData(), size);
				parameters->extradata_size = static_cast<int>(size);
			}
		}
	}
	if (status == B_OK) {
		int32 stream = fWriter->AddStream(parameters);
		// A negative stream number is the writer's error code.
		if (stream < 0)
			status = stream;
		else
			fStream = stream;
	}
	avcodec_parameters_free(&parameters);
	return status;
}


status_t
BMediaTrack::_Drain()
{
	// A track with nothing to drain counts as a success.
	if (!fEncodes || !fEncoder->IsOpen() || fStream < 0)
		return B_OK;
	return fEncoder->Drain([this](AVPacket* packet) { return _WritePacket(packet); });
}


status_t
BMediaTrack::_WritePacket(AVPacket* packet)
{
	// The last picture lasts as long as the others: the file's length is
	// the time recorded.
	if (packet->duration <= 0)
		packet->duration = fFramePeriod;
	return fWriter->WritePacket(fStream, packet);
}


int64
BMediaTrack::_DecodingTime(int64 startTime)
{
	// As a decoder that holds back `delay` pictures takes them: the
	// smallest of the latest delay + 1 start times, the first ones
	// reaching back before the stream's start.
	int32 delay = std::clamp<int16>(fFormat.u.encoded_video.backward_history, 0, kMaximumReorder);
	int64 decoding = startTime;
	if (delay > 0) {
		// With a delay of 2, a period of 40000 and a first start of 0 the list is filled with
		// -120000, -80000 and -40000.
		if (fReorder.empty()) {
			for (int32 i = 0; i <= delay; i++)
				fReorder.push_back(startTime - (delay + 1 - i) * fFramePeriod);
		}
		// The smallest entry was used up by the previous call, or is the spare first one. In the
		// example starts of 0, 120000, 40000 and 80000 give decoding times of -80000, -40000, 0
		// and 40000.
		fReorder[0] = startTime;
		// The other entries are already in order, so one pass moves the new time to its place.
		for (int32 i = 0; i < delay && fReorder[i] > fReorder[i + 1]; i++)
			std::swap(fReorder[i], fReorder[i + 1]);
		decoding = fReorder[0];
	}
	// The muxer takes each later than the last.
	if (fLastDecodingTime != INT64_MIN && decoding <= fLastDecodingTime)
		decoding = fLastDecodingTime + 1;
	fLastDecodingTime = decoding;
	// A picture cannot be decoded after it is shown, so its start time is the upper limit.
	return std::min(decoding, startTime);
}


void
BMediaTrack::_Counted(bigtime_t startTime)
{
	// Chunks may arrive out of display order, so both ends are compared: after 0, 120000 and 40000
	// the latest is still 120000.
	if (fFrames == 0 || startTime < fFirstTime)
		fFirstTime = startTime;
	if (fFrames == 0 || startTime > fLastTime)
		fLastTime = startTime;
	fFrames++;
}
