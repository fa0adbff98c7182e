/*
 * Demuxes a media file, keeps the packets of its first video stream and decodes each one as it is
 * read, so that stored bytes and pictures can both be compared. Read() returns early, with the
 * fields filled so far, when the file does not open or holds no video. The other methods work on
 * the kept packets alone.
 */
#include "RecordedFile.h"

#include <algorithm>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}


namespace {

// Source and target have the same size, so only the pixel format changes. Rows are packed without
// padding; the result is empty when no scaler can be set up.
std::vector<uint8>
ToBGRA(const AVFrame* frame)
{
	std::vector<uint8> pixels(size_t(frame->width) * frame->height * 4);
	SwsContext* scaler
		= sws_getContext(frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
			frame->width, frame->height, AV_PIX_FMT_BGRA, SWS_POINT, nullptr, nullptr, nullptr);
	if (scaler == nullptr)
		return {};
	uint8_t* planes[4] = { pixels.data() };
	int strides[4] = { frame->width * 4 };
	sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, planes, strides);
	sws_freeContext(scaler);
	return pixels;
}


// Sends one packet, then takes every picture that is ready, as a packet may yield none or several.
// A null packet flushes the decoder.
void
Decode(AVCodecContext* decoder, const AVPacket* packet, AVFrame* frame, RecordedFile& file)
{
	if (avcodec_send_packet(decoder, packet) < 0) {
		file.decodeErrors++;
		return;
	}
	while (true) {
		int result = avcodec_receive_frame(decoder, frame);
		// The decoder wants another packet or is fully drained; neither counts as an error.
		if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
			return;
		if (result < 0) {
			file.decodeErrors++;
			return;
		}
		if (file.decodedPictures == 0)
			file.firstPicture = ToBGRA(frame);
		file.lastPicture = ToBGRA(frame);
		file.decodedPictures++;
		av_frame_unref(frame);
	}
}

} // namespace


RecordedFile
RecordedFile::Read(const std::string& path)
{
	RecordedFile file;
	AVFormatContext* format = nullptr;
	if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0)
		return file;
	if (avformat_find_stream_info(format, nullptr) < 0) {
		avformat_close_input(&format);
		return file;
	}
	file.opened = true;
	int video = -1;
	for (unsigned i = 0; i < format->nb_streams; i++) {
		if (format->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
			file.videoStreams++;
			if (video < 0)
				video = static_cast<int>(i);
		} else
			file.otherStreams++;
	}
	// An unknown duration is AV_NOPTS_VALUE, which is negative, and leaves 0.
	if (format->duration > 0)
		file.duration = double(format->duration) / AV_TIME_BASE;
	if (video < 0) {
		avformat_close_input(&format);
		return file;
	}
	AVStream* stream = format->streams[video];
	file.codecID = stream->codecpar->codec_id;
	file.codecName = avcodec_get_name(stream->codecpar->codec_id);
	file.width = stream->codecpar->width;
	file.height = stream->codecpar->height;

	const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
	AVCodecContext* decoder = codec != nullptr ? avcodec_alloc_context3(codec) : nullptr;
	if (decoder != nullptr
		&& (avcodec_parameters_to_context(decoder, stream->codecpar) < 0
			|| avcodec_open2(decoder, codec, nullptr) < 0)) {
		// This also sets decoder to null, so the loop below still collects packets but decodes
		// nothing.
		avcodec_free_context(&decoder);
	}
	AVPacket* packet = av_packet_alloc();
	AVFrame* frame = av_frame_alloc();
	int64 start = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
	while (true) {
		int result = av_read_frame(format, packet);
		if (result < 0) {
			file.readFailed = result != AVERROR_EOF;
			break;
		}
		if (packet->stream_index == video) {
			Packet kept;
			kept.data.assign(packet->data, packet->data + packet->size);
			int64 time = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
			// In a time base of 1/90000 with a start of 9000, a time stamp of 12000 is 3000 ticks
			// in, or 33333 microseconds.
			kept.startTime
				= av_rescale_q(time - start, stream->time_base, AVRational { 1, 1000000 });
			kept.keyFrame = (packet->flags & AV_PKT_FLAG_KEY) != 0;
			file.packets.push_back(std::move(kept));
			if (decoder != nullptr)
				Decode(decoder, packet, frame, file);
		}
		av_packet_unref(packet);
	}
	// Brings out the pictures that the decoder still holds back for reordering or delay.
	if (decoder != nullptr)
		Decode(decoder, nullptr, frame, file);
	av_frame_free(&frame);
	av_packet_free(&packet);
	avcodec_free_context(&decoder);
	avformat_close_input(&format);
	return file;
}


size_t
RecordedFile::IndexOf(const std::vector<uint8>& data) const
{
	size_t index = 0;
	while (index < packets.size() && packets[index].data != data)
		index++;
	return index;
}


int64
RecordedFile::Span() const
{
	if (packets.empty())
		return 0;
	// Packets are stored in decoding order, in which display times may go back and forth, so the
	// ends are searched for.
	int64 first = packets.front().startTime;
	int64 last = packets.front().startTime;
	for (const Packet& packet : packets) {
		first = std::min(first, packet.startTime);
		last = std::max(last, packet.startTime);
	}
	return last - first;
}


double
RecordedFile::FrameRate() const
{
	int64 span = Span();
	if (packets.size() < 2 || span == 0)
		return 0;
	// Counts the gaps, not the packets: 31 packets over 1000000 microseconds make 30 per second.
	return double(packets.size() - 1) * 1000000.0 / double(span);
}
