#ifndef _MEDIA_FORMATS_H
#define _MEDIA_FORMATS_H

#include <sys/types.h>

#include <MediaDefs.h>

// A line describing the format for people, such as
// "raw video 640x480 B_RGB32 2560 bytes/row 30 fields/s"; fields left open
// are left out. Cut to fit size bytes, always ended with a 0 byte; false
// when there is no room at all.
bool string_for_format(const media_format& format, char* buffer, size_t size);


enum media_format_family {
	B_ANY_FORMAT_FAMILY = 0,
	B_BEOS_FORMAT_FAMILY = 1,
	B_QUICKTIME_FORMAT_FAMILY = 2,
	B_AVI_FORMAT_FAMILY = 3,
	B_ASF_FORMAT_FAMILY = 4,
	B_MPEG_FORMAT_FAMILY = 5,
	B_WAV_FORMAT_FAMILY = 6,
	B_AIFF_FORMAT_FAMILY = 7,
	B_AVR_FORMAT_FAMILY = 8,
	B_MISC_FORMAT_FAMILY = 99999
};


struct media_file_format_id {
	ino_t node;
	dev_t device;
	uint32 internal_id;
};


// A kind of media file the kit can write.
struct media_file_format {
	enum {
		B_READABLE = 0x1,
		B_WRITABLE = 0x2,
		B_PERFECTLY_SEEKABLE = 0x4,
		B_IMPERFECTLY_SEEKABLE = 0x8,
		B_KNOWS_RAW_VIDEO = 0x10,
		B_KNOWS_RAW_AUDIO = 0x20,
		B_KNOWS_MIDI = 0x40,
		B_KNOWS_ENCODED_VIDEO = 0x80,
		B_KNOWS_ENCODED_AUDIO = 0x100,
		B_KNOWS_OTHER = 0x1000000,
		B_KNOWS_ANYTHING = 0x2000000
	};

	uint32 capabilities;
	media_file_format_id id;
	media_format_family family;
	int32 version;
	uint32 _reserved_[25];
	char mime_type[64];
	char pretty_name[64];
	char short_name[32];
	char file_extension[8];
	char reserved[88];
};


// An encoder, as get_next_encoder() offers it.
struct media_codec_info {
	char pretty_name[96];
	char short_name[32];
	int32 id;
	int32 sub_id;
	int32 pad[63];
};


// The file formats the kit writes, one a call: B_OK and the next one, or
// B_BAD_INDEX after the last. *cookie starts at 0. The stand-in writes
// Matroska ("mkv", video/x-matroska).
status_t get_next_file_format(int32* cookie, media_file_format* format);

// The encoders that turn frames of inputFormat (raw video) into what
// fileFormat holds, best first, one a call: B_OK with the encoder and the
// encoded format it makes, or B_BAD_INDEX after the last. *cookie starts at
// 0. The stand-in offers H.264 ("h264", with x264, where the codec library
// has it) and FFV1 ("ffv1", lossless).
status_t get_next_encoder(int32* cookie, const media_file_format* fileFormat,
	const media_format* inputFormat, media_format* outputFormat, media_codec_info* codec);

#endif
