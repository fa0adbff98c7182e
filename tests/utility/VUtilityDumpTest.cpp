/*
 * Pins down, character by character, the text that the VUtility::Dump overloads write for media
 * formats and their parts. Small builders fill records with telling values, and matching constants
 * hold the text expected for them. Printed runs a dump with standard output redirected to a
 * temporary file and returns what arrived there. Larger records are expected to print as their
 * parts joined together, so the constants are reused for nested formats, and Framed adds the lines
 * that surround a whole media_format. A change to one constant therefore affects several tests.
 */
#include <stdio.h>
#include <unistd.h>

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include <MediaAddOn.h>
#include <MediaDefs.h>

#include "VUtility.h"


namespace {

// What print writes to standard output and has flushed when it returns:
// text left in the stream's buffer does not count, so a missing flush shows.
std::string
Printed(const std::function<void()>& print)
{
	// Empties the stream before the redirection; otherwise text buffered earlier by the test
	// program would end up in the capture and be taken for the dump's output.
	fflush(stdout);
	FILE* capture = tmpfile();
	// Keeps a second descriptor for the real standard output, since dup2 below closes the original
	// one.
	int saved = dup(STDOUT_FILENO);
	dup2(fileno(capture), STDOUT_FILENO);

	print();

	std::string text;
	char buffer[4096];
	size_t length;
	// The capture and the redirected standard output share one file position, which stands at the
	// end after the dump. Reading has to start from the beginning again.
	rewind(capture);
	while ((length = fread(buffer, 1, sizeof(buffer), capture)) > 0)
		text.append(buffer, length);

	// Whatever is still buffered goes to the capture, not to the test's log.
	fflush(stdout);
	// Comes after the flush above, as the buffer goes to whichever file the descriptor refers to
	// at that moment.
	dup2(saved, STDOUT_FILENO);
	close(saved);
	fclose(capture);
	return text;
}


// Values that show a field printed through the wrong conversion: beyond
// 31 bits, negative, or with the high bit of a byte set.
media_video_display_info
Display()
{
	media_video_display_info display = media_video_display_info::wildcard;
	display.format = B_RGB32;
	// Read as a signed 32-bit number this would print as -294967296.
	display.line_width = 4000000000u;
	display.line_count = 480;
	display.bytes_per_row = 2560;
	display.pixel_offset = 3;
	display.line_offset = 4;
	// The expected text has no line for the flags, so a dump that started to print them would fail
	// the comparison.
	display.flags = 0xffffffff;
	return display;
}


media_raw_video_format
RawVideo()
{
	media_raw_video_format video = media_raw_video_format::wildcard;
	// A binary fraction that a float holds exactly, so the six decimals in the expected text are
	// free of rounding.
	video.field_rate = 29.5f;
	video.interlace = 1;
	video.first_active = 0;
	video.last_active = 479;
	video.orientation = B_VIDEO_TOP_LEFT_RIGHT;
	// The largest value of an unsigned 16-bit field; through a signed conversion it would show as
	// -1.
	video.pixel_width_aspect = 65535;
	video.pixel_height_aspect = 3;
	video.display = Display();
	return video;
}


media_raw_audio_format
RawAudio()
{
	media_raw_audio_format audio = media_raw_audio_format::wildcard;
	audio.frame_rate = 44100.0f;
	audio.channel_count = 2;
	audio.format = media_raw_audio_format::B_AUDIO_SHORT;
	audio.byte_order = B_MEDIA_LITTLE_ENDIAN;
	audio.buffer_size = 4096;
	return audio;
}


media_multi_audio_info
MultiInfo()
{
	media_multi_audio_info info = {};
	// The top bit is set here and in the 16-bit matrix_mask, where sign extension would print
	// FFFFBEEF instead of BEEF. valid_bits is negative to show that it is printed as a signed
	// number.
	info.channel_mask = 0x8000003f;
	info.valid_bits = -8;
	info.matrix_mask = 0xbeef;
	return info;
}


const char* const kDisplayText = "format: B_RGB32\n"
								 "line_width: 4000000000\n"
								 "line_count: 480\n"
								 "bytes_per_row: 2560\n"
								 "pixel_offset: 3\n"
								 "line_offset: 4\n";

// The video fields come first, then an empty line, then the nested display record exactly as it
// prints on its own.
const std::string kRawVideoText = std::string("field_rate: 29.500000\n"
											  "interlace: 1\n"
											  "first_active: 0\n"
											  "last_active: 479\n"
											  "orientation: B_VIDEO_TOP_LEFT_RIGHT\n"
											  "pixel_width_aspect: 65535\n"
											  "pixel_height_aspect: 3\n"
											  "\n")
	+ kDisplayText;

// The byte order takes two lines with the same label, first the number and then the name.
const char* const kRawAudioText = "frame_rate: 44100.000000\n"
								  "channel_count: 2\n"
								  "format: B_AUDIO_SHORT\n"
								  "byte_order: 2\n"
								  "byte_order: B_LITTLE_ENDIAN\n"
								  "buffer_size: 4096\n";

const char* const kMultiInfoText = "channel_mask: 0x8000003F\n"
								   "valid_bits: -8\n"
								   "matrix_mask: 0xBEEF\n";


// Builds a format with a given type and recognisable user data, leaving the union for the caller
// to fill. The type is a plain int32 so that values without a name in media_type can be tried as
// well.
media_format
Format(int32 type)
{
	media_format format;
	format.type = (media_type)type;
	format.user_data_type = 'abcd';
	// The narrowing to eight bits is part of the pattern: byte 7 is 0x77 + 0x80 = 0xF7, byte 8 is
	// 0x108 and wraps to 08, and byte 16, the first of the second row, is 0x190 and wraps to 90.
	for (int i = 0; i < 48; i++)
		format.user_data[i] = (uint8)(i * 0x11 + 0x80);
	return format;
}


// The frame around every media_format, with its type line and user data.
std::string
Framed(const char* typeLine, const std::string& body)
{
	// Matches what Format puts in: 'abcd' is 0x61626364, or 1633837924 in decimal, and the 48
	// bytes print as three rows of 16. typeLine has to bring its own newline, and body may be
	// empty.
	return std::string("+++++\n"
					   "type: ")
		+ typeLine
		+ "user_data_type: 1633837924(0x61626364)\n"
		  "user_data: \n"
		  "\t 80 91 A2 B3 C4 D5 E6 F7 08 19 2A 3B 4C 5D 6E 7F\n"
		  "\t 90 A1 B2 C3 D4 E5 F6 07 18 29 3A 4B 5C 6D 7E 8F\n"
		  "\t A0 B1 C2 D3 E4 F5 06 17 28 39 4A 5B 6C 7D 8E 9F\n"
		  "\n"
		+ body + "+++++\n";
}

}


TEST(VUtilityDumpTest, RawVideoFrame)
{
	media_format format = Format(B_MEDIA_RAW_VIDEO);
	format.u.raw_video = RawVideo();
	EXPECT_EQ(
		Printed([&] { VUtility::Dump(format); }), Framed("B_MEDIA_RAW_VIDEO\n", kRawVideoText));
}


TEST(VUtilityDumpTest, EachTypePrintsItsOwnPart)
{
	media_format audio = Format(B_MEDIA_RAW_AUDIO);
	// The raw_audio member derives from both record types. Assigning through a reference to each
	// base fills that half and leaves the other alone, so both assignments are needed.
	static_cast<media_raw_audio_format&>(audio.u.raw_audio) = RawAudio();
	static_cast<media_multi_audio_info&>(audio.u.raw_audio) = MultiInfo();
	EXPECT_EQ(Printed([&] { VUtility::Dump(audio); }),
		Framed("B_MEDIA_RAW_AUDIO\n", std::string(kRawAudioText) + kMultiInfoText));

	// Here the multi-channel fields are a separate member, and they print after the bit rate and
	// frame size instead of directly after the raw audio fields.
	media_format encodedAudio = Format(B_MEDIA_ENCODED_AUDIO);
	encodedAudio.u.encoded_audio.output = RawAudio();
	encodedAudio.u.encoded_audio.bit_rate = 128000.0f;
	encodedAudio.u.encoded_audio.frame_size = 1152;
	encodedAudio.u.encoded_audio.multi_info = MultiInfo();
	EXPECT_EQ(Printed([&] { VUtility::Dump(encodedAudio); }),
		Framed("B_MEDIA_ENCODED_AUDIO\n",
			std::string(kRawAudioText) + "bit_rate: 128000.000000\nframe_size: 1152\n"
				+ kMultiInfoText));

	media_format encodedVideo = Format(B_MEDIA_ENCODED_VIDEO);
	encodedVideo.u.encoded_video.output = RawVideo();
	encodedVideo.u.encoded_video.avg_bit_rate = 0.25f;
	encodedVideo.u.encoded_video.max_bit_rate = 1e6f;
	// Beyond the signed 32-bit range, while the two history fields below are signed: -1 must keep
	// its sign and 32767 is the largest value of 16 signed bits.
	encodedVideo.u.encoded_video.frame_size = 3000000000u;
	encodedVideo.u.encoded_video.forward_history = -1;
	encodedVideo.u.encoded_video.backward_history = 32767;
	EXPECT_EQ(Printed([&] { VUtility::Dump(encodedVideo); }),
		Framed("B_MEDIA_ENCODED_VIDEO\n",
			kRawVideoText
				+ "avg_bit_rate: 0.250000\n"
				  "max_bit_rate: 1000000.000000\n"
				  "frame_size: 3000000000\n"
				  "forward_history: -1\n"
				  "backward_history: 32767\n"));
}


TEST(VUtilityDumpTest, OtherTypesPrintOnlyTheFrame)
{
	// Types with a name but no part of their own, followed by three values without a name. The
	// last of these, 100001, shows that only the first user type is named, not the range that
	// starts there.
	const struct {
		int32 type;
		const char* line;
	} cases[] = {
		{ -1, "B_MEDIA_NO_TYPE\n" },
		{ 0, "B_MEDIA_UNKNOWN_TYPE\n" },
		{ 3, "B_MEDIA_VBL\n" },
		{ 4, "B_MEDIA_TIMECODE\n" },
		{ 5, "B_MEDIA_MIDI\n" },
		{ 6, "B_MEDIA_TEXT\n" },
		{ 7, "B_MEDIA_HTML\n" },
		{ 8, "B_MEDIA_MULTISTREAM\n" },
		{ 9, "B_MEDIA_PARAMETERS\n" },
		{ 90000, "B_MEDIA_PRIVATE\n" },
		{ 100000, "B_MEDIA_FIRST_USER_TYPE\n" },
		{ 12, "type?\n" },
		{ -2, "type?\n" },
		{ 100001, "type?\n" },
	};
	for (const auto& test : cases) {
		SCOPED_TRACE(test.type);
		media_format format = Format(test.type);
		// Puts printable video data in the union, so a dump that ignored the type and printed a
		// part anyway would be noticed.
		format.u.raw_video = RawVideo();
		EXPECT_EQ(Printed([&] { VUtility::Dump(format); }), Framed(test.line, ""));
	}
}


TEST(VUtilityDumpTest, VideoRecordsOnTheirOwn)
{
	EXPECT_EQ(Printed([] { VUtility::Dump(RawVideo()); }), kRawVideoText);
	EXPECT_EQ(Printed([] { VUtility::Dump(Display()); }), kDisplayText);

	media_raw_video_format video = RawVideo();
	video.orientation = B_VIDEO_BOTTOM_LEFT_RIGHT;
	EXPECT_NE(
		Printed([&] { VUtility::Dump(video); }).find("orientation: B_VIDEO_BOTTOM_LEFT_RIGHT\n"),
		std::string::npos);
	// Zero matches no orientation name and prints as a question mark. The search text runs from
	// the newline before the label to the next label, so nothing else can stand on that line.
	video.orientation = 0;
	EXPECT_NE(Printed([&] { VUtility::Dump(video); }).find("\norientation: ?\npixel_width"),
		std::string::npos);

	// Only the nested output is filled in; the wildcard's remaining fields are expected to print
	// as zeros.
	media_encoded_video_format encoded = media_encoded_video_format::wildcard;
	encoded.output = RawVideo();
	EXPECT_EQ(Printed([&] { VUtility::Dump(encoded); }),
		kRawVideoText
			+ "avg_bit_rate: 0.000000\nmax_bit_rate: 0.000000\nframe_size: 0\n"
			  "forward_history: 0\nbackward_history: 0\n");
}


TEST(VUtilityDumpTest, EveryColourSpaceLine)
{
	// The values are written as numbers so that the table does not depend on the header's
	// constants for the named rows. Each _BIG row is its plain counterpart plus 0x1000, for
	// example 0x0008 and 0x1008.
	const struct {
		uint32 value;
		const char* line;
	} cases[] = {
		{ 0x0000, "B_NO_COLOR_SPACE\n" },
		{ 0x0001, "B_GRAY1\n" },
		{ 0x0002, "B_GRAY8\n" },
		{ 0x0003, "B_RGB24\n" },
		{ 0x0004, "B_CMAP8\n" },
		{ 0x0005, "B_RGB16\n" },
		{ 0x0008, "B_RGB32\n" },
		{ 0x0010, "B_RGB15\n" },
		{ 0x1003, "B_RGB24_BIG\n" },
		{ 0x1005, "B_RGB16_BIG\n" },
		{ 0x1008, "B_RGB32_BIG\n" },
		{ 0x1010, "B_RGB15_BIG\n" },
		{ 0x2008, "B_RGBA32\n" },
		{ 0x3008, "B_RGBA32_BIG\n" },
		{ 0x4000, "B_YCbCr422\n" },
		// Unused, and colour spaces that the list leaves out.
		{ 0x0006, "?\n" },
		{ B_RGBA15, "?\n" },
		{ B_YUV422, "?\n" },
	};
	for (const auto& test : cases) {
		SCOPED_TRACE(test.value);
		media_video_display_info display = media_video_display_info::wildcard;
		// The cast lets values through that the enumeration does not name, such as 0x0006.
		display.format = (color_space)test.value;
		EXPECT_EQ(Printed([&] { VUtility::Dump(display); }),
			std::string("format: ") + test.line
				+ "line_width: 0\nline_count: 0\nbytes_per_row: 0\npixel_offset: 0\n"
				  "line_offset: 0\n");
	}
}


TEST(VUtilityDumpTest, AudioRecordsOnTheirOwn)
{
	EXPECT_EQ(Printed([] { VUtility::Dump(RawAudio()); }), kRawAudioText);
	EXPECT_EQ(Printed([] { VUtility::Dump(MultiInfo()); }), kMultiInfoText);

	media_multi_audio_format multi;
	static_cast<media_raw_audio_format&>(multi) = RawAudio();
	static_cast<media_multi_audio_info&>(multi) = MultiInfo();
	EXPECT_EQ(Printed([&] { VUtility::Dump(multi); }), std::string(kRawAudioText) + kMultiInfoText);

	media_encoded_audio_format encoded = media_encoded_audio_format::wildcard;
	encoded.output = RawAudio();
	encoded.bit_rate = 0.5f;
	encoded.frame_size = 7;
	encoded.multi_info = MultiInfo();
	EXPECT_EQ(Printed([&] { VUtility::Dump(encoded); }),
		std::string(kRawAudioText) + "bit_rate: 0.500000\nframe_size: 7\n" + kMultiInfoText);
}


TEST(VUtilityDumpTest, SampleFormatsAndByteOrders)
{
	// Sample format and byte order vary together, but they fail differently: an unknown byte order
	// still prints its number and then "unknown", while an unknown sample format leaves out its
	// line. The order 0xffffffff must print as 4294967295, not as -1.
	const struct {
		uint32 format;
		uint32 byteOrder;
		const char* lines;
	} cases[] = {
		{ 0x1, B_MEDIA_BIG_ENDIAN,
			"format: B_AUDIO_CHAR\nbyte_order: 1\nbyte_order: B_BIG_ENDIAN\n" },
		{ 0x2, B_MEDIA_LITTLE_ENDIAN,
			"format: B_AUDIO_SHORT\nbyte_order: 2\nbyte_order: B_LITTLE_ENDIAN\n" },
		{ 0x4, 0, "format: B_AUDIO_INT\nbyte_order: 0\nbyte_order: unknown\n" },
		{ 0x11, 3, "format: B_AUDIO_UCHAR\nbyte_order: 3\nbyte_order: unknown\n" },
		{ 0x24, 0xffffffff,
			"format: B_AUDIO_FLOAT\nbyte_order: 4294967295\nbyte_order: unknown\n" },
		// An unlisted sample format has no line of its own.
		{ 0x20, B_MEDIA_BIG_ENDIAN, "byte_order: 1\nbyte_order: B_BIG_ENDIAN\n" },
		{ 0, B_MEDIA_BIG_ENDIAN, "byte_order: 1\nbyte_order: B_BIG_ENDIAN\n" },
	};
	for (const auto& test : cases) {
		SCOPED_TRACE(test.format);
		media_raw_audio_format audio = RawAudio();
		audio.format = test.format;
		audio.byte_order = test.byteOrder;
		EXPECT_EQ(Printed([&] { VUtility::Dump(audio); }),
			std::string("frame_rate: 44100.000000\nchannel_count: 2\n") + test.lines
				+ "buffer_size: 4096\n");
	}
}


TEST(VUtilityDumpTest, DormantNodeInfoPrintsNothing)
{
	// The fields are filled in, so the empty result cannot come from an empty record.
	dormant_node_info info;
	info.addon = 3;
	info.flavor_id = 4;
	strcpy(info.name, "node");
	EXPECT_EQ(Printed([&] { VUtility::Dump(info); }), "");
}
