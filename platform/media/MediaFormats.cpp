/*
 * Turns a media_format into a short line of text for people to read. string_for_format picks the
 * opening words by media type, lets DescribeVideo or DescribeAudio append details to the same
 * string, and copies the result into the caller's buffer. Encoded formats are described through
 * their output member.
 */
#include <MediaFormats.h>

#include <inttypes.h>
#include <stdarg.h>
#include <stdio.h>

#include <string>


namespace {

// Returns null for a colour space that has no name here; DescribeVideo then prints its number in
// hexadecimal.
const char*
ColorSpaceName(color_space space)
{
	switch (space) {
		case B_RGB32:
			return "B_RGB32";
		case B_RGBA32:
			return "B_RGBA32";
		case B_RGB24:
			return "B_RGB24";
		case B_RGB16:
			return "B_RGB16";
		case B_RGB15:
			return "B_RGB15";
		case B_RGBA15:
			return "B_RGBA15";
		case B_CMAP8:
			return "B_CMAP8";
		case B_GRAY8:
			return "B_GRAY8";
		case B_GRAY1:
			return "B_GRAY1";
		case B_YCbCr422:
			return "B_YCbCr422";
		case B_YCbCr411:
			return "B_YCbCr411";
		case B_YCbCr444:
			return "B_YCbCr444";
		case B_YCbCr420:
			return "B_YCbCr420";
		default:
			return nullptr;
	}
}


void
Append(std::string& text, const char* format, ...)
{
	// A piece is cut at 63 characters plus the terminator, so longer text needs several calls.
	char piece[64];
	va_list arguments;
	va_start(arguments, format);
	vsnprintf(piece, sizeof(piece), format, arguments);
	va_end(arguments);
	text += piece;
}


// Details that are zero are left out, except that the size appears if either side is set. A 640 by
// 480 B_RGB32 picture with 2560 bytes per row adds "640x480 B_RGB32 2560 bytes/row".
void
DescribeVideo(std::string& text, const media_raw_video_format& video)
{
	const media_video_display_info& display = video.display;
	if (display.line_width != 0 || display.line_count != 0) {
		Append(text, " %" PRIu32 "x%" PRIu32, display.line_width, display.line_count);
	}
	if (display.format != B_NO_COLOR_SPACE) {
		const char* name = ColorSpaceName(display.format);
		if (name != nullptr)
			Append(text, " %s", name);
		else
			Append(text, " colour space 0x%x", unsigned(display.format));
	}
	if (display.bytes_per_row != 0)
		Append(text, " %" PRIu32 " bytes/row", display.bytes_per_row);
	if (video.field_rate != 0)
		Append(text, " %g fields/s", double(video.field_rate));
}


// Two channels of B_AUDIO_SHORT at 44100 Hz add "44100 Hz 2 channels int16"; an unlisted sample
// format adds nothing.
void
DescribeAudio(std::string& text, const media_raw_audio_format& audio)
{
	if (audio.frame_rate != 0)
		Append(text, " %g Hz", double(audio.frame_rate));
	if (audio.channel_count != 0)
		Append(text, " %" PRIu32 " channels", audio.channel_count);
	switch (audio.format) {
		case media_raw_audio_format::B_AUDIO_FLOAT:
			text += " float";
			break;
		case media_raw_audio_format::B_AUDIO_INT:
			text += " int32";
			break;
		case media_raw_audio_format::B_AUDIO_SHORT:
			text += " int16";
			break;
		case media_raw_audio_format::B_AUDIO_UCHAR:
			text += " uint8";
			break;
		case media_raw_audio_format::B_AUDIO_CHAR:
			text += " int8";
			break;
		default:
			break;
	}
	if (audio.buffer_size != 0)
		Append(text, " %zu bytes/buffer", audio.buffer_size);
}

}


bool
string_for_format(const media_format& format, char* buffer, size_t size)
{
	if (buffer == nullptr || size == 0)
		return false;

	std::string text;
	switch (format.type) {
		case B_MEDIA_RAW_VIDEO:
			text = "raw video";
			DescribeVideo(text, format.u.raw_video);
			break;
		case B_MEDIA_ENCODED_VIDEO:
			text = "encoded video";
			DescribeVideo(text, format.u.encoded_video.output);
			break;
		case B_MEDIA_RAW_AUDIO:
			text = "raw audio";
			DescribeAudio(text, format.u.raw_audio);
			break;
		case B_MEDIA_ENCODED_AUDIO:
			text = "encoded audio";
			DescribeAudio(text, format.u.encoded_audio.output);
			break;
		case B_MEDIA_UNKNOWN_TYPE:
			text = "any";
			break;
		default:
			Append(text, "media type %d", int(format.type));
			break;
	}
	// Text that does not fit is cut but still terminated, and the result is true even then: with a
	// size of 4, "raw video" becomes "raw".
	snprintf(buffer, size, "%s", text.c_str());
	return true;
}
