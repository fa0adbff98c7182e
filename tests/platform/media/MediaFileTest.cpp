// Media files written through BMediaFile and BMediaTrack, read back as a
// player reads them: frames encoded at their size and times, chunks kept
// byte for byte, and a file whose writing failed cut back to what plays.

#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <File.h>
#include <MediaFile.h>
#include <MediaTrack.h>

#include "RecordedFile.h"
#include "TemporaryFolder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/opt.h>
}


namespace {

// Microseconds between frames at 30000/1001 frames a second: 1001 / 30000 s is 33366.67, rounded
// up.
const bigtime_t kFramePeriod = 33367;


media_file_format
Matroska()
{
	int32 cookie = 0;
	media_file_format format;
	EXPECT_EQ(get_next_file_format(&cookie, &format), B_OK);
	EXPECT_STREQ(format.short_name, "mkv");
	return format;
}


// Each row is 16 bytes longer than its pixels need: at width 97 it has 97 * 4 + 16 = 404 bytes.
// Code that took width * 4 for the row length would read shifted rows, which the colour checks can
// show.
media_format
RawFormat(uint32 width, uint32 height)
{
	media_format format;
	format.type = B_MEDIA_RAW_VIDEO;
	format.u.raw_video.field_rate = 29.97f;
	format.u.raw_video.display.format = B_RGB32;
	format.u.raw_video.display.line_width = width;
	format.u.raw_video.display.line_count = height;
	format.u.raw_video.display.bytes_per_row = width * 4 + 16;
	return format;
}


// The left half one colour, the right another, in B_RGB32 rows of
// bytes_per_row; with noise, every pixel is random (what compresses
// least).
std::vector<uint8>
MakeFrame(const media_format& format, const uint8 left[3], const uint8 right[3],
	std::mt19937* noise = nullptr)
{
	const media_video_display_info& display = format.u.raw_video.display;
	std::vector<uint8> frame(size_t(display.bytes_per_row) * display.line_count);
	for (uint32 y = 0; y < display.line_count; y++) {
		uint8* row = frame.data() + size_t(y) * display.bytes_per_row;
		for (uint32 x = 0; x < display.line_width; x++) {
			// Integer division gives the odd column to the right side: at width 97, columns 0 to
			// 47 are left and 48 to 96 right.
			const uint8* colour = x < display.line_width / 2 ? left : right;
			for (int c = 0; c < 3; c++)
				row[x * 4 + c] = noise != nullptr ? uint8((*noise)()) : colour[c];
			row[x * 4 + 3] = 255;
		}
	}
	return frame;
}


// B_RGB32 keeps its bytes in the order blue, green, red, so full red is the third byte.
const uint8 kRed[3] = { 0, 0, 255 };
const uint8 kBlue[3] = { 255, 0, 0 };


// Fails every write that would make the file longer than a limit, as a
// full disk does, after writing what fits.
class FullDisk : public BFile {
public:
	FullDisk(const char* path, off_t limit)
		: BFile(path, B_READ_WRITE | B_CREATE_FILE | B_ERASE_FILE),
		  fLimit(limit)
	{
	}

	// Returns a short count when only a part fits. With a limit of 100, position 90 and size 20,
	// ten bytes are written and 10 is returned; the next write, at position 100, gets
	// B_DEVICE_FULL. Writes that stay below the limit still succeed after a seek back, even when
	// the file is full.
	ssize_t Write(const void* buffer, size_t size) override
	{
		off_t position = Position();
		if (position >= fLimit)
			return B_DEVICE_FULL;
		if (position + off_t(size) > fLimit)
			size = size_t(fLimit - position);
		return BFile::Write(buffer, size);
	}

private:
	off_t fLimit;
};


// Packets of a codec as a source gives them: `count` pictures of a
// moving bar, in decoding order, with their start times in microseconds.
struct EncodedStream {
	// The first three vectors run in parallel: entry i of each describes the same packet. They
	// stay empty when the encoder is not there.
	std::vector<std::vector<uint8>> chunks;
	std::vector<bigtime_t> startTimes;
	std::vector<bool> keyFrames;
	std::vector<uint8> setUp;
	int reorder = 0;
};


// Returns an empty stream when FFmpeg has no encoder of that name, which the caller takes as a
// reason to skip the case. The pixel format must be 8-bit planar 4:2:0, since the drawing below
// fills one full plane and two of half the width and height.
EncodedStream
Encode(const char* encoderName, AVPixelFormat pixelFormat, int width, int height, int count)
{
	EncodedStream stream;
	const AVCodec* codec = avcodec_find_encoder_by_name(encoderName);
	if (codec == nullptr)
		return stream;
	AVCodecContext* context = avcodec_alloc_context3(codec);
	context->width = width;
	context->height = height;
	context->pix_fmt = pixelFormat;
	// With ticks of one microsecond, a packet's pts is its start time without conversion.
	context->time_base = AVRational { 1, 1000000 };
	context->framerate = AVRational { 30000, 1001 };
	// Asks for the codec's set-up data in extradata, where setUp is copied from below, and not in
	// the packets. It has to be set before avcodec_open2.
	context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
	// With B-frames the packets can leave the encoder in another order than they are shown, so
	// their start times need not rise from chunk to chunk.
	if (codec->id == AV_CODEC_ID_H264) {
		av_opt_set(context->priv_data, "preset", "fast", 0);
		context->max_b_frames = 3;
		context->gop_size = 12;
	}
	EXPECT_EQ(avcodec_open2(context, codec, nullptr), 0);
	stream.setUp.assign(context->extradata, context->extradata + context->extradata_size);
	AVFrame* frame = av_frame_alloc();
	frame->format = pixelFormat;
	frame->width = width;
	frame->height = height;
	av_frame_get_buffer(frame, 0);
	AVPacket* packet = av_packet_alloc();
	// One frame sent may yield no packet or several, so each call takes what is ready and stops
	// when the encoder has nothing more to give, be it for want of input or at the end.
	auto receive = [&] {
		while (avcodec_receive_packet(context, packet) == 0) {
			stream.chunks.emplace_back(packet->data, packet->data + packet->size);
			stream.startTimes.push_back(packet->pts);
			stream.keyFrames.push_back((packet->flags & AV_PKT_FLAG_KEY) != 0);
			av_packet_unref(packet);
		}
	};
	for (int i = 0; i < count; i++) {
		// The encoder may still hold a reference to the picture sent last; this gives the frame a
		// buffer of its own before it is drawn over.
		av_frame_make_writable(frame);
		// The bar is 8 pixels wide and moves 4 to the left with each picture, wrapping round: at
		// width 64, picture 1 has it in columns 60 to 63 and 0 to 3. Rows lie linesize bytes
		// apart, which can be more than the width.
		for (int y = 0; y < height; y++) {
			for (int x = 0; x < width; x++)
				frame->data[0][y * frame->linesize[0] + x] = (x + i * 4) % width < 8 ? 235 : 16;
		}
		for (int plane = 1; plane < 3; plane++) {
			for (int y = 0; y < height / 2; y++)
				memset(frame->data[plane] + y * frame->linesize[plane], 128, width / 2);
		}
		frame->pts = i * kFramePeriod;
		avcodec_send_frame(context, frame);
		receive();
	}
	// A null frame says that no more will come, and the encoder then gives out the pictures it
	// held back. Without it the last chunks would be missing.
	avcodec_send_frame(context, nullptr);
	receive();
	stream.reorder = context->has_b_frames;
	av_packet_free(&packet);
	av_frame_free(&frame);
	avcodec_free_context(&context);
	return stream;
}


// The NAL units of H.264 data, with start codes (as a source may send them)
// or with four-byte lengths (as Matroska keeps them).
std::vector<std::vector<uint8>>
NalUnits(const std::vector<uint8>& data, bool startCodes)
{
	std::vector<std::vector<uint8>> units;
	size_t i = 0;
	if (!startCodes) {
		// The length is big-endian: 00 00 00 02 65 88 gives the unit 65 88. A length reaching past
		// the data is cut to what is there.
		while (i + 4 <= data.size()) {
			size_t length = (size_t(data[i]) << 24) | (size_t(data[i + 1]) << 16)
				| (size_t(data[i + 2]) << 8) | data[i + 3];
			i += 4;
			size_t end = std::min(data.size(), i + length);
			units.emplace_back(data.begin() + i, data.begin() + end);
			i = end;
		}
		return units;
	}
	// Only the three-byte code is looked for. A four-byte one, 00 00 00 01, is found at its second
	// zero, so its first zero is left at the tail of the unit before.
	auto startAt = [&](size_t at) {
		return at + 3 <= data.size() && data[at] == 0 && data[at + 1] == 0 && data[at + 2] == 1;
	};
	size_t begin = std::string::npos;
	for (; i < data.size(); i++) {
		if (!startAt(i))
			continue;
		if (begin != std::string::npos) {
			// Drops the zeros in front of the next start code. In 67 42 00 00 00 01 the code is
			// found at the second zero, which leaves 67 42 00, trimmed to 67 42. An H.264 unit
			// does not end in a zero byte, so nothing of its own is lost.
			size_t end = i;
			while (end > begin && data[end - 1] == 0)
				end--;
			units.emplace_back(data.begin() + begin, data.begin() + end);
		}
		i += 2;
		begin = i + 1;
	}
	if (begin != std::string::npos)
		units.emplace_back(data.begin() + begin, data.end());
	return units;
}


// Within a millisecond: the file keeps times in milliseconds.
void
ExpectTimes(const RecordedFile& file, const std::vector<bigtime_t>& expected)
{
	// A mismatch leaves only this helper, and the calling test goes on. The check keeps the loop
	// from reading past the shorter list.
	ASSERT_EQ(file.packets.size(), expected.size());
	for (size_t i = 0; i < expected.size(); i++)
		EXPECT_NEAR(file.packets[i].startTime, expected[i], 1000) << "packet " << i;
}


class MediaFileTest : public testing::Test {
protected:
	std::string PathOf(const char* name) const { return fFolder.Path() + "/" + name; }

	TemporaryFolder fFolder;
};

} // namespace


TEST_F(MediaFileTest, FramesAreEncodedAtTheirSizeAndTimes)
{
	media_file_format matroska = Matroska();
	// Both sides are odd, so that the size read back tells an encoder with subsampled colour from
	// one that keeps every pixel.
	media_format raw = RawFormat(97, 65);
	int32 cookie = 0;
	media_format encoded;
	media_codec_info codec;
	std::vector<std::string> offered;
	while (get_next_encoder(&cookie, &matroska, &raw, &encoded, &codec) == B_OK) {
		SCOPED_TRACE(codec.short_name);
		offered.push_back(codec.short_name);
		EXPECT_EQ(encoded.type, B_MEDIA_ENCODED_VIDEO);
		bool lossless = strcmp(codec.short_name, "ffv1") == 0;

		std::string path = PathOf((std::string(codec.short_name) + ".mkv").c_str());
		BFile file(path.c_str(), B_READ_WRITE | B_CREATE_FILE | B_FAIL_IF_EXISTS);
		BMediaFile mediaFile(&file, &matroska);
		ASSERT_EQ(mediaFile.InitCheck(), B_OK);
		// CreateTrack puts the encoded format into the one it is given. It gets a copy, because
		// raw must stay raw for MakeFrame and for the next encoder.
		media_format format = raw;
		BMediaTrack* track = mediaFile.CreateTrack(&format, &codec);
		ASSERT_NE(track, nullptr);
		EXPECT_EQ(format.u.encoded_video.encoding, encoded.u.encoded_video.encoding);
		ASSERT_EQ(track->SetQuality(0.9f), B_OK);
		ASSERT_EQ(mediaFile.CommitHeader(), B_OK);
		EXPECT_EQ(track->SetQuality(0.5f), B_NOT_ALLOWED) << "fixed with the header";

		std::vector<uint8> frame = MakeFrame(raw, kRed, kBlue);
		std::vector<bigtime_t> times;
		for (int32 i = 0; i < 30; i++) {
			media_encode_info info;
			info.start_time = i * kFramePeriod;
			times.push_back(info.start_time);
			ASSERT_EQ(track->WriteFrames(frame.data(), int64(1), &info), B_OK) << i;
		}
		media_encode_info early;
		// The same time as the last frame is already too early. The refused frame must not be
		// counted either, as the 30 below shows.
		early.start_time = times.back();
		EXPECT_EQ(track->WriteFrames(frame.data(), int64(1), &early), B_BAD_VALUE)
			<< "a frame no later than the last";
		EXPECT_EQ(track->CountFrames(), 30);
		// The last frame counts with its own length: 30 * 33367 is 1001010 microseconds, while
		// that frame starts at 967643.
		EXPECT_NEAR(track->Duration(), 30 * kFramePeriod, 30);
		ASSERT_EQ(mediaFile.CloseFile(), B_OK);

		RecordedFile recorded = RecordedFile::Read(path);
		ASSERT_TRUE(recorded.opened);
		EXPECT_EQ(recorded.videoStreams, 1);
		EXPECT_EQ(recorded.otherStreams, 0);
		EXPECT_EQ(recorded.codecID, encoded.u.encoded_video.encoding);
		// A subsampled picture loses the odd column and row.
		EXPECT_EQ(recorded.width, lossless ? 97 : 96);
		EXPECT_EQ(recorded.height, lossless ? 65 : 64);
		EXPECT_NEAR(recorded.duration, 30 * kFramePeriod / 1e6, 0.002);
		std::vector<bigtime_t> stored;
		for (const RecordedFile::Packet& packet : recorded.packets)
			stored.push_back(packet.startTime);
		// Packets come in decoding order, which differs from the order of time when a codec
		// reorders its pictures, so the times are sorted first.
		std::sort(stored.begin(), stored.end());
		ASSERT_EQ(stored.size(), times.size());
		for (size_t i = 0; i < times.size(); i++)
			EXPECT_NEAR(stored[i], times[i], 1000) << i;
		EXPECT_EQ(recorded.decodedPictures, 30);
		EXPECT_EQ(recorded.decodeErrors, 0);
		EXPECT_TRUE(recorded.packets.front().keyFrame);

		ASSERT_EQ(recorded.firstPicture.size(), size_t(recorded.width) * recorded.height * 4);
		int32 tolerance = lossless ? 0 : 12;
		// Row 30, columns 10 and 80: both lie well away from the edge at column 48, where a lossy
		// codec may mix the colours. The picture read back has no padding between rows.
		const uint8* leftPixel = &recorded.firstPicture[(recorded.width * 30 + 10) * 4];
		const uint8* rightPixel = &recorded.firstPicture[(recorded.width * 30 + 80) * 4];
		for (int c = 0; c < 3; c++) {
			EXPECT_NEAR(leftPixel[c], kRed[c], tolerance) << "channel " << c;
			EXPECT_NEAR(rightPixel[c], kBlue[c], tolerance) << "channel " << c;
		}
	}
	EXPECT_NE(std::find(offered.begin(), offered.end(), "ffv1"), offered.end());
	if (avcodec_find_encoder_by_name("libx264") != nullptr)
		EXPECT_EQ(offered.front(), "h264") << "H.264 first, where x264 is there";
}


TEST_F(MediaFileTest, ChunksAreStoredByteForByteInTheirOrder)
{
	const struct {
		const char* encoder;
		AVPixelFormat pixelFormat;
	} cases[] = {
		{ "mjpeg", AV_PIX_FMT_YUVJ420P },
		{ "libx264", AV_PIX_FMT_YUV420P },
	};
	media_file_format matroska = Matroska();
	for (const auto& test : cases) {
		SCOPED_TRACE(test.encoder);
		EncodedStream stream = Encode(test.encoder, test.pixelFormat, 64, 48, 24);
		if (stream.chunks.empty())
			continue;
		const AVCodec* codec = avcodec_find_encoder_by_name(test.encoder);

		std::string path = PathOf((std::string(test.encoder) + ".mkv").c_str());
		BFile file(path.c_str(), B_READ_WRITE | B_CREATE_FILE | B_FAIL_IF_EXISTS);
		BMediaFile mediaFile(&file, &matroska);
		media_format format;
		format.type = B_MEDIA_ENCODED_VIDEO;
		// The cast relies on the media encodings having the same numbers as FFmpeg's codec ids;
		// the id read back is compared on that ground too.
		format.u.encoded_video.encoding
			= static_cast<media_encoded_video_format::video_encoding>(codec->id);
		format.u.encoded_video.output.field_rate = 29.97f;
		format.u.encoded_video.output.display.line_width = 64;
		format.u.encoded_video.output.display.line_count = 48;
		format.u.encoded_video.backward_history = static_cast<int16>(stream.reorder);
		format.SetMetaData(stream.setUp.data(), stream.setUp.size());
		BMediaTrack* track = mediaFile.CreateTrack(&format);
		ASSERT_NE(track, nullptr);
		EXPECT_EQ(track->WriteChunk(
					  reinterpret_cast<char*>(stream.chunks[0].data()), stream.chunks[0].size()),
			B_NO_INIT)
			<< "before the header";
		ASSERT_EQ(mediaFile.CommitHeader(), B_OK);
		for (size_t i = 0; i < stream.chunks.size(); i++) {
			media_encode_info info;
			info.start_time = stream.startTimes[i];
			info.flags = stream.keyFrames[i] ? B_MEDIA_KEY_FRAME : 0;
			ASSERT_EQ(track->WriteChunk(reinterpret_cast<char*>(stream.chunks[i].data()),
						  stream.chunks[i].size(), &info),
				B_OK)
				<< i;
		}
		ASSERT_EQ(mediaFile.CloseFile(), B_OK);

		RecordedFile recorded = RecordedFile::Read(path);
		ASSERT_TRUE(recorded.opened);
		EXPECT_EQ(recorded.codecID, codec->id);
		ASSERT_EQ(recorded.packets.size(), stream.chunks.size());
		// Matroska keeps H.264 with lengths before its units, not start
		// codes: the units themselves are the source's.
		bool h264 = codec->id == AV_CODEC_ID_H264;
		for (size_t i = 0; i < stream.chunks.size(); i++) {
			if (h264) {
				EXPECT_EQ(
					NalUnits(recorded.packets[i].data, false), NalUnits(stream.chunks[i], true))
					<< "chunk " << i;
			} else {
				EXPECT_EQ(recorded.packets[i].data, stream.chunks[i]) << "chunk " << i;
			}
			EXPECT_EQ(recorded.packets[i].keyFrame, stream.keyFrames[i]) << "chunk " << i;
		}
		// Unlike the times of encoded frames, these are compared unsorted, so they also show that
		// the chunks kept their order.
		ExpectTimes(recorded, stream.startTimes);
		EXPECT_EQ(recorded.decodedPictures, 24);
		EXPECT_EQ(recorded.decodeErrors, 0);
	}
}


TEST_F(MediaFileTest, AFailedWriteCutsTheFileBackToWhatPlays)
{
	media_file_format matroska = Matroska();
	media_format raw = RawFormat(320, 240);
	media_codec_info codec = {};
	strcpy(codec.short_name, "ffv1");
	std::string path = PathOf("full.mkv");
	// Noise does not compress: about 230 KB a frame, and a cluster of 4 MB
	// ends every 18 frames or so.
	const off_t kLimit = 10 << 20;
	// At about 230 KB a frame, 10 MB is full after some 45 frames: late enough for two clusters to
	// be complete, and long before the loop below ends at 200.
	FullDisk disk(path.c_str(), kLimit);
	BMediaFile mediaFile(&disk, &matroska);
	media_format format = raw;
	BMediaTrack* track = mediaFile.CreateTrack(&format, &codec);
	ASSERT_NE(track, nullptr);
	ASSERT_EQ(mediaFile.CommitHeader(), B_OK);

	std::mt19937 noise(7);
	status_t status = B_OK;
	int32 written = 0;
	// The count includes the frame whose write failed, because the increment runs before the
	// status is tested again. If 44 frames were taken and the next one refused, written is 45.
	for (; written < 200 && status == B_OK; written++) {
		std::vector<uint8> frame = MakeFrame(raw, kRed, kBlue, &noise);
		media_encode_info info;
		info.start_time = written * kFramePeriod;
		status = track->WriteFrames(frame.data(), int64(1), &info);
	}
	ASSERT_EQ(status, B_DEVICE_FULL) << "after " << written << " frames";
	std::vector<uint8> frame = MakeFrame(raw, kRed, kBlue);
	media_encode_info later;
	// Later than any frame of the loop, so the refusal cannot be about the order of times: the
	// track has to remember the failed write.
	later.start_time = 1000 * kFramePeriod;
	EXPECT_EQ(track->WriteFrames(frame.data(), int64(1), &later), B_DEVICE_FULL);
	EXPECT_EQ(mediaFile.CloseFile(), B_DEVICE_FULL);

	off_t size = 0;
	ASSERT_EQ(disk.GetSize(&size), B_OK);
	EXPECT_LT(size, kLimit) << "cut back";
	RecordedFile recorded = RecordedFile::Read(path);
	ASSERT_TRUE(recorded.opened);
	EXPECT_FALSE(recorded.readFailed) << "it ends where a cluster ends";
	EXPECT_EQ(recorded.decodeErrors, 0);
	// A cluster holds about 18 such frames, so ten pictures mean that at least the first cluster
	// survived.
	EXPECT_GE(recorded.decodedPictures, 10);
	EXPECT_EQ(recorded.decodedPictures, int32(recorded.packets.size()));
	EXPECT_LT(recorded.decodedPictures, written);
}


TEST_F(MediaFileTest, WhatCannotBeWrittenIsRefused)
{
	media_file_format matroska = Matroska();
	media_file_format other = matroska;
	other.id.internal_id = 99;
	BFile file(PathOf("refused.mkv").c_str(), B_READ_WRITE | B_CREATE_FILE);
	EXPECT_EQ(BMediaFile(&file, &other).InitCheck(), B_MEDIA_BAD_FORMAT);
	EXPECT_EQ(BMediaFile(nullptr, &matroska).InitCheck(), B_BAD_VALUE);

	int32 cookie = 1;
	media_file_format next;
	EXPECT_EQ(get_next_file_format(&cookie, &next), B_BAD_INDEX) << "Matroska alone";
	media_format palette = RawFormat(64, 48);
	palette.u.raw_video.display.format = B_CMAP8;
	media_format encoded;
	media_codec_info codec;
	cookie = 0;
	EXPECT_EQ(get_next_encoder(&cookie, &matroska, &palette, &encoded, &codec), B_BAD_INDEX);

	BMediaFile mediaFile(&file, &matroska);
	media_format raw = RawFormat(64, 48);
	media_codec_info unknown = {};
	strcpy(unknown.short_name, "nonesuch");
	EXPECT_EQ(mediaFile.CreateTrack(&raw, &unknown), nullptr);
	media_format unnamed;
	unnamed.type = B_MEDIA_ENCODED_VIDEO;
	EXPECT_EQ(mediaFile.CreateTrack(&unnamed), nullptr) << "no codec, no size";
	// The refused CreateTrack calls must not leave a half-made track behind. The file stays usable
	// after all this, as the next CreateTrack shows.
	EXPECT_EQ(mediaFile.CommitHeader(), B_NO_INIT) << "no track";

	media_codec_info ffv1 = {};
	strcpy(ffv1.short_name, "ffv1");
	BMediaTrack* track = mediaFile.CreateTrack(&raw, &ffv1);
	ASSERT_NE(track, nullptr);
	char chunk[4] = {};
	// The header is not written yet, but the kind of track decides first: a track made for chunks
	// answers B_NO_INIT at this point.
	EXPECT_EQ(track->WriteChunk(chunk, sizeof(chunk)), B_BAD_TYPE) << "a track that encodes";
	ASSERT_EQ(mediaFile.CommitHeader(), B_OK);
	EXPECT_EQ(mediaFile.CommitHeader(), B_NOT_ALLOWED);
	// A fresh raw format with the codec that worked before, so only the written header can be the
	// reason for the refusal.
	media_format late = RawFormat(64, 48);
	EXPECT_EQ(mediaFile.CreateTrack(&late, &ffv1), nullptr) << "after the header";
	std::vector<uint8> frame = MakeFrame(raw, kRed, kBlue);
	EXPECT_EQ(track->WriteFrames(frame.data(), 2), B_BAD_VALUE) << "one frame a call";
	EXPECT_EQ(track->WriteFrames(frame.data(), 1), B_OK);
	EXPECT_EQ(mediaFile.CloseFile(), B_OK);
}
