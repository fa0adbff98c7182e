#ifndef _MEDIA_DEFS_H
#define _MEDIA_DEFS_H

#include <string.h>

#include <GraphicsDefs.h>
#include <OS.h>
#include <Point.h>
#include <SupportDefs.h>

// The media kit's records: nodes, connection end points, formats, buffer
// headers and the requests that travel between nodes. Every record is plain
// data that may be copied byte for byte and sent through a port.

#define B_MEDIA_NAME_LENGTH 64

typedef int32 media_node_id;
typedef int32 media_buffer_id;
typedef int32 media_addon_id;

// Any int32 is a valid type: user types lie above B_MEDIA_FIRST_USER_TYPE.
enum media_type : int32 {
	B_MEDIA_NO_TYPE = -1,
	B_MEDIA_UNKNOWN_TYPE = 0,
	B_MEDIA_RAW_AUDIO = 1,
	B_MEDIA_RAW_VIDEO = 2,
	B_MEDIA_VBL = 3,
	B_MEDIA_TIMECODE = 4,
	B_MEDIA_MIDI = 5,
	B_MEDIA_TEXT = 6,
	B_MEDIA_HTML = 7,
	B_MEDIA_MULTISTREAM = 8,
	B_MEDIA_PARAMETERS = 9,
	B_MEDIA_ENCODED_AUDIO = 10,
	B_MEDIA_ENCODED_VIDEO = 11,
	B_MEDIA_PRIVATE = 90000,
	B_MEDIA_FIRST_USER_TYPE = 100000
};

enum node_kind {
	B_BUFFER_PRODUCER = 0x1,
	B_BUFFER_CONSUMER = 0x2,
	B_TIME_SOURCE = 0x4,
	B_CONTROLLABLE = 0x8,
	B_FILE_INTERFACE = 0x10,
	B_ENTITY_INTERFACE = 0x20,
	B_PHYSICAL_INPUT = 0x10000,
	B_PHYSICAL_OUTPUT = 0x20000,
	B_SYSTEM_MIXER = 0x40000
};

enum video_orientation { B_VIDEO_TOP_LEFT_RIGHT = 1, B_VIDEO_BOTTOM_LEFT_RIGHT = 2 };

// Notifications a watcher of the roster receives, as message codes.
enum {
	B_MEDIA_WILDCARD = 'TRWC',
	B_MEDIA_NODE_CREATED = 'TRIA',
	B_MEDIA_NODE_DELETED = 'TRIB',
	B_MEDIA_CONNECTION_MADE = 'TRIC',
	B_MEDIA_CONNECTION_BROKEN = 'TRID',
	B_MEDIA_BUFFER_CREATED = 'TRIE',
	B_MEDIA_BUFFER_DELETED = 'TRIF',
	B_MEDIA_TRANSPORT_STATE = 'TRIG',
	B_MEDIA_PARAMETER_CHANGED = 'TRIH',
	B_MEDIA_FORMAT_CHANGED = 'TRII',
	B_MEDIA_WEB_CHANGED = 'TRIJ',
	B_MEDIA_DEFAULT_CHANGED = 'TRIK',
	B_MEDIA_NEW_PARAMETER_VALUE = 'TRIL',
	B_MEDIA_NODE_STOPPED = 'TRIM',
	B_MEDIA_FLAVORS_CHANGED = 'TRIN'
};

// What the application object of a program that uses the media services is
// told when the media server starts or quits.
enum { B_MEDIA_SERVER_STARTED = 'TRSS', B_MEDIA_SERVER_QUIT = 'TRSQ' };

// Video clipping formats; 0 asks for any.
enum { B_CLIP_SHORT_RUNS = 1 };

enum media_producer_status {
	B_DATA_NOT_AVAILABLE = 1,
	B_DATA_AVAILABLE = 2,
	B_PRODUCER_STOPPED = 3
};

enum media_realtime_flags {
	B_MEDIA_REALTIME_ALLOCATOR = 0x1,
	B_MEDIA_REALTIME_AUDIO = 0x2,
	B_MEDIA_REALTIME_VIDEO = 0x4,
	B_MEDIA_REALTIME_ANYKIND = 0xffff
};

enum media_frame_flags { B_MEDIA_KEY_FRAME = 0x1 };

enum media_format_flags {
	B_MEDIA_RETAINED_DATA = 0x1,
	B_MEDIA_MULTIPLE_BUFFERS = 0x2,
	B_MEDIA_CONTIGUOUS_BUFFER = 0x4,
	B_MEDIA_LINEAR_UPDATES = 0x8,
	B_MEDIA_MAUI_UNDEFINED_FLAGS = ~0xf
};


struct media_node {
	media_node()
		: node(-1),
		  port(-1),
		  kind(0)
	{
	}

	media_node_id node;
	port_id port;
	uint32 kind;

	static const media_node null;

	uint32 _reserved_[3] = {};
};

bool operator==(const media_node& a, const media_node& b);
bool operator!=(const media_node& a, const media_node& b);
bool operator<(const media_node& a, const media_node& b);


struct media_destination {
	media_destination()
		: port(-1),
		  id(-1)
	{
	}
	media_destination(port_id port, int32 id)
		: port(port),
		  id(id)
	{
	}

	port_id port;
	int32 id;

	static const media_destination null;

	uint32 _reserved_[2] = {};
};

bool operator==(const media_destination& a, const media_destination& b);
bool operator!=(const media_destination& a, const media_destination& b);
bool operator<(const media_destination& a, const media_destination& b);


struct media_source {
	media_source()
		: port(-1),
		  id(-1)
	{
	}
	media_source(port_id port, int32 id)
		: port(port),
		  id(id)
	{
	}

	port_id port;
	int32 id;

	static const media_source null;

	uint32 _reserved_[2] = {};
};

bool operator==(const media_source& a, const media_source& b);
bool operator!=(const media_source& a, const media_source& b);
bool operator<(const media_source& a, const media_source& b);


// Every field 0 in a wildcard means "any": B_NO_COLOR_SPACE, no size, no
// stride.
struct media_video_display_info {
	color_space format;
	uint32 line_width;
	uint32 line_count;
	uint32 bytes_per_row;
	// The picture's pixel and line at a buffer's first byte: those before
	// them lie outside the buffer and are not painted.
	uint32 pixel_offset;
	uint32 line_offset;
	uint32 flags;
	uint32 _reserved_[3];

	static const media_video_display_info wildcard;
};


struct media_raw_video_format {
	float field_rate;
	uint32 interlace;
	uint32 first_active;
	uint32 last_active;
	uint32 orientation;
	uint16 pixel_width_aspect;
	uint16 pixel_height_aspect;
	media_video_display_info display;

	static const media_raw_video_format wildcard;
};


struct media_raw_audio_format {
	enum {
		B_AUDIO_FLOAT = 0x24,
		B_AUDIO_INT = 0x4,
		B_AUDIO_SHORT = 0x2,
		B_AUDIO_UCHAR = 0x11,
		B_AUDIO_CHAR = 0x1,
		B_AUDIO_SIZE_MASK = 0xf
	};

	float frame_rate;
	uint32 channel_count;
	uint32 format;
	uint32 byte_order;
	size_t buffer_size;

	static const media_raw_audio_format wildcard;
};

// Byte orders of media_raw_audio_format::byte_order.
enum {
	B_MEDIA_BIG_ENDIAN = 1,
	B_MEDIA_LITTLE_ENDIAN = 2,
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
	B_MEDIA_HOST_ENDIAN = B_MEDIA_BIG_ENDIAN
#else
	B_MEDIA_HOST_ENDIAN = B_MEDIA_LITTLE_ENDIAN
#endif
};


struct media_multi_audio_info {
	enum {
		B_CHANNEL_LEFT = 0x1,
		B_CHANNEL_RIGHT = 0x2,
		B_CHANNEL_CENTER = 0x4,
		B_CHANNEL_SUB = 0x8,
		B_CHANNEL_REARLEFT = 0x10,
		B_CHANNEL_REARRIGHT = 0x20
	};

	uint32 channel_mask;
	int16 valid_bits;
	uint16 matrix_mask;
	uint32 _reserved_b[3];
};


struct media_multi_audio_format : public media_raw_audio_format, public media_multi_audio_info {
	static const media_multi_audio_format wildcard;
};


struct media_encoded_audio_format {
	enum audio_encoding : uint32 { B_ANY };

	media_raw_audio_format output;
	audio_encoding encoding;
	float bit_rate;
	size_t frame_size;
	media_multi_audio_info multi_info;
	uint32 _reserved_[3];

	static const media_encoded_audio_format wildcard;
};


// `encoding` names the codec by the number the stand-in's codec library
// gives it (B_ANY, 0, is any); media_format::MetaData() carries its set-up.
// `backward_history` is how many pictures a decoder holds back to show
// them in order (0 when each is shown as it is decoded).
struct media_encoded_video_format {
	enum video_encoding : uint32 { B_ANY };

	media_raw_video_format output;
	float avg_bit_rate;
	float max_bit_rate;
	video_encoding encoding;
	size_t frame_size;
	int16 forward_history;
	int16 backward_history;
	uint32 _reserved_[3];

	static const media_encoded_video_format wildcard;
};


struct media_format {
	media_format();

	media_type type;
	type_code user_data_type;
	uint8 user_data[48];
	uint32 _reserved_[3];
	uint16 require_flags;
	uint16 deny_flags;

	union {
		media_multi_audio_format raw_audio;
		media_raw_video_format raw_video;
		media_multi_audio_format multi_audio;
		media_encoded_audio_format encoded_audio;
		media_encoded_video_format encoded_video;
		char _reserved_[96];
	} u;

	// Set through SetMetaData(); the same data always has the same address.
	const void* meta_data;
	int32 meta_data_size;

	bool IsVideo() const { return type == B_MEDIA_RAW_VIDEO || type == B_MEDIA_ENCODED_VIDEO; }
	bool IsAudio() const { return type == B_MEDIA_RAW_AUDIO || type == B_MEDIA_ENCODED_AUDIO; }

	// Data that belongs with an encoded format: a stream's codec set-up,
	// such as the parameter sets of H.264. The media kit keeps one copy of
	// each for the rest of the run, shared by every copy of every format
	// that carries it, so that formats still travel byte for byte.
	// B_BAD_VALUE for more than 1 MiB; no data (null, 0) clears it.
	status_t SetMetaData(const void* data, size_t size);
	const void* MetaData() const { return meta_data; }
	int32 MetaDataSize() const { return meta_data_size; }

	// The picture size of a video format, 0 when open or not video.
	uint32 Width() const;
	uint32 Height() const;

	// Whether the two could be made one format: every field either side
	// has set agrees with the other side's, or the other left it open.
	bool Matches(const media_format* otherFormat) const;
	// Fills every field this format leaves open with otherFormat's value;
	// the fields set here stay.
	void SpecializeTo(const media_format* otherFormat);
};

// Equal when the type, the user data, the type's own part and the meta
// data agree; the reserved words and flags are not compared.
bool operator==(const media_format& a, const media_format& b);
bool operator!=(const media_format& a, const media_format& b);

bool operator==(const media_raw_video_format& a, const media_raw_video_format& b);
bool operator==(const media_video_display_info& a, const media_video_display_info& b);
bool operator==(const media_raw_audio_format& a, const media_raw_audio_format& b);
bool operator==(const media_multi_audio_info& a, const media_multi_audio_info& b);
bool operator==(const media_multi_audio_format& a, const media_multi_audio_format& b);
bool operator==(const media_encoded_audio_format& a, const media_encoded_audio_format& b);
bool operator==(const media_encoded_video_format& a, const media_encoded_video_format& b);

// True when every field of `format` that is not a wildcard equals the
// corresponding field of `requirements`, or the requirement is a wildcard:
// a consumer that asks for `requirements` can take `format`.
bool format_is_compatible(const media_format& format, const media_format& requirements);


struct media_input {
	media_input();

	media_node node;
	media_source source;
	media_destination destination;
	media_format format;
	char name[B_MEDIA_NAME_LENGTH];

	uint32 _reserved_media_input_[4];
};


struct media_output {
	media_output();

	media_node node;
	media_source source;
	media_destination destination;
	media_format format;
	char name[B_MEDIA_NAME_LENGTH];

	uint32 _reserved_media_output_[4];
};


struct live_node_info {
	live_node_info();

	media_node node;
	BPoint hint_point;
	char name[B_MEDIA_NAME_LENGTH];

private:
	char reserved[80];
};


struct media_request_info {
	enum what_code {
		B_SET_VIDEO_CLIPPING_FOR = 1,
		B_REQUEST_FORMAT_CHANGE,
		B_SET_OUTPUT_ENABLED,
		B_SET_OUTPUT_BUFFERS_FOR,
		B_FORMAT_CHANGED = 4097
	};

	what_code what;
	int32 change_tag;
	status_t status;
	void* cookie;
	void* user_data;
	media_source source;
	media_destination destination;
	media_format format;
	uint32 _reserved_[32];
};


struct media_audio_header {
	int32 _reserved_[14];
	float frame_rate;
	uint32 channel_count;
};


struct media_video_header {
	uint32 _reserved_[8];
	float field_gamma;
	uint32 field_sequence;
	uint16 field_number;
	uint16 pulldown_number;
	uint16 first_active_line;
	uint16 line_count;
};


struct media_multistream_header {
	uint32 _reserved_[14];
	float unused_float;
	uint32 flags;
};


struct media_encoded_audio_header {
	int32 _reserved_0[14];
	uint32 buffer_flags;
	uint8 unused_mask;
	uint8 _reserved_2[3];
};


struct media_encoded_video_header {
	int32 _reserved_1[9];
	uint32 field_flags;
	int16 forward_history;
	int16 backward_history;
	uint8 unused_mask;
	uint8 _reserved_2[3];
	float field_gamma;
	uint32 field_sequence;
	uint16 field_number;
	uint16 pulldown_number;
	uint16 first_active_line;
	uint16 line_count;
};


// What travels with every buffer: who sent it, how much of it is used and
// when it is to be presented.
struct media_header {
	media_type type;
	media_buffer_id buffer;
	int32 destination;
	media_node_id time_source;
	uint32 _deprecated_;
	uint32 size_used;
	bigtime_t start_time;
	area_id owner;

	type_code user_data_type;
	uint8 user_data[64];
	int32 source;
	port_id source_port;
	off_t file_pos;
	size_t orig_size;
	uint32 data_offset;

	union {
		media_audio_header raw_audio;
		media_video_header raw_video;
		media_multistream_header multistream;
		media_encoded_audio_header encoded_audio;
		media_encoded_video_header encoded_video;
		char _reserved_[64];
	} u;
};


// How a buffer is made from an area: `buffer` 0 asks for a new buffer, cut
// from `size` bytes at `offset` into `area`.
struct buffer_clone_info {
	buffer_clone_info();

	media_buffer_id buffer;
	area_id area;
	size_t offset;
	size_t size;
	int32 flags;

	int32 _reserved_[4];
};


// Where a consumer may seek a producer to; the producer's own data.
struct media_seek_tag {
	char data[16];
};


// The text of a media_type for diagnostics ("raw video"); never null.
const char* media_type_name(int32 type);

#endif
