/*
 * Holds the rules by which two ends of a media connection settle on a format, along with the null
 * and wildcard constants and the comparison operators of the media records. A format field equal
 * to its type's default counts as open: format_is_compatible() accepts it against anything, and
 * SpecializeTo() fills it from the other side. Both first settle the format's type and then touch
 * only the union member which that type selects. The operators == compare exactly and treat no
 * value as open. SetMetaData() keeps one copy of each distinct set-up, so the rest of the code can
 * compare meta data by pointer.
 */
#include <MediaDefs.h>

#include <string.h>

#include <mutex>
#include <set>
#include <string>

#include <MediaAddOn.h>


const media_node media_node::null;
const media_source media_source::null;
const media_destination media_destination::null;
// The wildcards leave their fields at the defaults, which Agrees() and Specialize() take as open.
const media_video_display_info media_video_display_info::wildcard = {};
const media_raw_video_format media_raw_video_format::wildcard = {};
const media_raw_audio_format media_raw_audio_format::wildcard = {};
const media_multi_audio_format media_multi_audio_format::wildcard = {};
const media_encoded_audio_format media_encoded_audio_format::wildcard = {};
const media_encoded_video_format media_encoded_video_format::wildcard = {};


namespace {

// A field takes part in a comparison only when both sides have set it.
template <typename T>
bool
Agrees(const T& a, const T& b)
{
	// A width of 0 agrees with 640, and 640 with 640, but 640 does not agree with 320. The
	// relation is not transitive: 640 and 320 both agree with 0. A side cannot insist on the
	// default value either, since a pixel_offset of 0 reads as open.
	return a == T() || b == T() || a == b;
}


// Covers the same fields as operator== and SpecializeRawVideo(). Each of the three lists them by
// hand, so a new field has to go into all of them.
bool
RawVideoCompatible(const media_raw_video_format& a, const media_raw_video_format& b)
{
	const media_video_display_info& x = a.display;
	const media_video_display_info& y = b.display;
	return Agrees(a.field_rate, b.field_rate) && Agrees(a.interlace, b.interlace)
		&& Agrees(a.first_active, b.first_active) && Agrees(a.last_active, b.last_active)
		&& Agrees(a.orientation, b.orientation)
		&& Agrees(a.pixel_width_aspect, b.pixel_width_aspect)
		&& Agrees(a.pixel_height_aspect, b.pixel_height_aspect) && Agrees(x.format, y.format)
		&& Agrees(x.line_width, y.line_width) && Agrees(x.line_count, y.line_count)
		&& Agrees(x.bytes_per_row, y.bytes_per_row) && Agrees(x.pixel_offset, y.pixel_offset)
		&& Agrees(x.line_offset, y.line_offset) && Agrees(x.flags, y.flags);
}


// Takes only the basic audio fields. The channel and matrix masks and the valid bits are left to
// MultiAudioCompatible(), because encoded audio keeps them in a separate member.
bool
RawAudioCompatible(const media_raw_audio_format& a, const media_raw_audio_format& b)
{
	return Agrees(a.frame_rate, b.frame_rate) && Agrees(a.channel_count, b.channel_count)
		&& Agrees(a.format, b.format) && Agrees(a.byte_order, b.byte_order)
		&& Agrees(a.buffer_size, b.buffer_size);
}


// Raw audio passes itself here, through its media_multi_audio_info base, while encoded audio
// passes its multi_info member.
bool
MultiAudioCompatible(const media_multi_audio_info& a, const media_multi_audio_info& b)
{
	return Agrees(a.channel_mask, b.channel_mask) && Agrees(a.valid_bits, b.valid_bits)
		&& Agrees(a.matrix_mask, b.matrix_mask);
}


// An open field takes the other side's value.
template <typename T>
void
Specialize(T& field, const T& other)
{
	// A field that is set stays, even where the other side disagrees: 0 against 44100 becomes
	// 44100, but 48000 against 44100 stays 48000. If both are open the field remains open.
	if (field == T())
		field = other;
}


// Each field is filled on its own and nothing is recalculated: an open bytes_per_row takes b's
// value even when a had its own line_width. Checking compatibility first keeps the two sides from
// being mixed.
void
SpecializeRawVideo(media_raw_video_format& a, const media_raw_video_format& b)
{
	Specialize(a.field_rate, b.field_rate);
	Specialize(a.interlace, b.interlace);
	Specialize(a.first_active, b.first_active);
	Specialize(a.last_active, b.last_active);
	Specialize(a.orientation, b.orientation);
	Specialize(a.pixel_width_aspect, b.pixel_width_aspect);
	Specialize(a.pixel_height_aspect, b.pixel_height_aspect);
	Specialize(a.display.format, b.display.format);
	Specialize(a.display.line_width, b.display.line_width);
	Specialize(a.display.line_count, b.display.line_count);
	Specialize(a.display.bytes_per_row, b.display.bytes_per_row);
	Specialize(a.display.pixel_offset, b.display.pixel_offset);
	Specialize(a.display.line_offset, b.display.line_offset);
	Specialize(a.display.flags, b.display.flags);
}


void
SpecializeRawAudio(media_raw_audio_format& a, const media_raw_audio_format& b)
{
	Specialize(a.frame_rate, b.frame_rate);
	Specialize(a.channel_count, b.channel_count);
	Specialize(a.format, b.format);
	Specialize(a.byte_order, b.byte_order);
	Specialize(a.buffer_size, b.buffer_size);
}


void
SpecializeMultiAudio(media_multi_audio_info& a, const media_multi_audio_info& b)
{
	Specialize(a.channel_mask, b.channel_mask);
	Specialize(a.valid_bits, b.valid_bits);
	Specialize(a.matrix_mask, b.matrix_mask);
}

} // namespace


bool
operator==(const media_node& a, const media_node& b)
{
	// All three fields must match, so the same node and port with another kind is a different node
	// here.
	return a.node == b.node && a.port == b.port && a.kind == b.kind;
}


bool
operator!=(const media_node& a, const media_node& b)
{
	return !(a == b);
}


bool
operator<(const media_node& a, const media_node& b)
{
	// Port decides first, then node. The kind takes no part, so in an ordered container two nodes
	// that differ only in kind share one key.
	if (a.port != b.port)
		return a.port < b.port;
	return a.node < b.node;
}


bool
operator==(const media_destination& a, const media_destination& b)
{
	return a.port == b.port && a.id == b.id;
}


bool
operator!=(const media_destination& a, const media_destination& b)
{
	return !(a == b);
}


bool
operator<(const media_destination& a, const media_destination& b)
{
	// Ordered by port and then by id: port 3 with id 9 comes before port 4 with id 1. These are
	// the fields operator== compares, so neither being less means that both are equal.
	if (a.port != b.port)
		return a.port < b.port;
	return a.id < b.id;
}


bool
operator==(const media_source& a, const media_source& b)
{
	return a.port == b.port && a.id == b.id;
}


bool
operator!=(const media_source& a, const media_source& b)
{
	return !(a == b);
}


bool
operator<(const media_source& a, const media_source& b)
{
	// The same order as for destinations, port before id, and again in step with operator==.
	if (a.port != b.port)
		return a.port < b.port;
	return a.id < b.id;
}


bool
operator==(const media_video_display_info& a, const media_video_display_info& b)
{
	return a.format == b.format && a.line_width == b.line_width && a.line_count == b.line_count
		&& a.bytes_per_row == b.bytes_per_row && a.pixel_offset == b.pixel_offset
		&& a.line_offset == b.line_offset && a.flags == b.flags;
}


bool
operator==(const media_raw_video_format& a, const media_raw_video_format& b)
{
	return a.field_rate == b.field_rate && a.interlace == b.interlace
		&& a.first_active == b.first_active && a.last_active == b.last_active
		&& a.orientation == b.orientation && a.pixel_width_aspect == b.pixel_width_aspect
		&& a.pixel_height_aspect == b.pixel_height_aspect && a.display == b.display;
}


bool
operator==(const media_raw_audio_format& a, const media_raw_audio_format& b)
{
	return a.frame_rate == b.frame_rate && a.channel_count == b.channel_count
		&& a.format == b.format && a.byte_order == b.byte_order && a.buffer_size == b.buffer_size;
}


bool
operator==(const media_multi_audio_info& a, const media_multi_audio_info& b)
{
	return a.channel_mask == b.channel_mask && a.valid_bits == b.valid_bits
		&& a.matrix_mask == b.matrix_mask;
}


bool
operator==(const media_multi_audio_format& a, const media_multi_audio_format& b)
{
	// The casts pick the operators of the two base classes. Comparing a and b without them would
	// select this same operator and recurse without end.
	return static_cast<const media_raw_audio_format&>(a)
		== static_cast<const media_raw_audio_format&>(b)
		&& static_cast<const media_multi_audio_info&>(a)
		== static_cast<const media_multi_audio_info&>(b);
}


bool
operator==(const media_encoded_audio_format& a, const media_encoded_audio_format& b)
{
	// Here the multichannel part is a member beside output, not a base class, so it needs a
	// comparison of its own.
	return a.output == b.output && a.encoding == b.encoding && a.bit_rate == b.bit_rate
		&& a.frame_size == b.frame_size && a.multi_info == b.multi_info;
}


bool
operator==(const media_encoded_video_format& a, const media_encoded_video_format& b)
{
	return a.output == b.output && a.avg_bit_rate == b.avg_bit_rate
		&& a.max_bit_rate == b.max_bit_rate && a.encoding == b.encoding
		&& a.frame_size == b.frame_size && a.forward_history == b.forward_history
		&& a.backward_history == b.backward_history;
}


media_format::media_format()
{
	// Zeroed as a whole: reserved words, padding and the unused part of the
	// union included, so that formats compare and travel byte for byte.
	memset(static_cast<void*>(this), 0, sizeof(*this));
}


// Equal bytes yield the same pointer on each call, which is what operator== and
// format_is_compatible() rely on. A refused call leaves the format as it was.
status_t
media_format::SetMetaData(const void* data, size_t size)
{
	// Codec set-ups are a few hundred bytes; more is no format's.
	const size_t kMaximumSize = 1 << 20;
	// Exactly 1048576 bytes still pass, one more does not. A null pointer is accepted only with
	// size 0, which clears the meta data.
	if (size > kMaximumSize || (data == nullptr && size > 0))
		return B_BAD_VALUE;
	if (size == 0) {
		meta_data = nullptr;
		meta_data_size = 0;
		return B_OK;
	}
	// Kept once for the run: a format is copied by value everywhere, so no
	// copy can own it. A run meets few distinct set-ups.
	static std::mutex sLock;
	// A set never moves its elements when others are added, so the pointers handed out stay valid,
	// even for short strings stored inside the string object. Elements must not be erased or kept
	// in a container that relocates them, or formats would point at freed memory.
	static std::set<std::string> sKept;
	std::lock_guard<std::mutex> locker(sLock);
	// The explicit size keeps zero bytes inside the data. When the same bytes are there already,
	// emplace() adds nothing and returns the element kept earlier.
	auto kept = sKept.emplace(static_cast<const char*>(data), size).first;
	meta_data = kept->data();
	meta_data_size = static_cast<int32>(size);
	return B_OK;
}


// Answers 0 both for a format that is not video and for a video format whose width is still open,
// so a caller who must tell them apart has to look at the type. Height() works the same way.
uint32
media_format::Width() const
{
	if (type == B_MEDIA_RAW_VIDEO)
		return u.raw_video.display.line_width;
	if (type == B_MEDIA_ENCODED_VIDEO)
		return u.encoded_video.output.display.line_width;
	return 0;
}


uint32
media_format::Height() const
{
	if (type == B_MEDIA_RAW_VIDEO)
		return u.raw_video.display.line_count;
	if (type == B_MEDIA_ENCODED_VIDEO)
		return u.encoded_video.output.display.line_count;
	return 0;
}


bool
media_format::Matches(const media_format* otherFormat) const
{
	// A null format matches nothing, unlike a format of unknown type, which matches everything.
	return otherFormat != nullptr && format_is_compatible(*this, *otherFormat);
}


// Fills what is open here from the other format and never overwrites a set field. The order
// matters: the type is settled first, because it decides which union member the rest reads and
// writes.
void
media_format::SpecializeTo(const media_format* otherFormat)
{
	if (otherFormat == nullptr)
		return;
	if (type == B_MEDIA_UNKNOWN_TYPE)
		type = otherFormat->type;
	// The type guards the bytes: both are taken together or not at all. This comes before the test
	// of the media types, so user data is taken over even when those differ.
	if (user_data_type == 0) {
		user_data_type = otherFormat->user_data_type;
		memcpy(user_data, otherFormat->user_data, sizeof(user_data));
	}
	// With different types the two unions hold different members, and copying field by field would
	// mix unrelated values. A known type also stops here when the other side is still unknown.
	if (type != otherFormat->type)
		return;
	// Sharing the pointer is enough for bytes set through SetMetaData(), as those stay for the
	// whole run.
	if (meta_data == nullptr) {
		meta_data = otherFormat->meta_data;
		meta_data_size = otherFormat->meta_data_size;
	}

	const auto& other = otherFormat->u;
	switch (type) {
		case B_MEDIA_RAW_VIDEO:
			SpecializeRawVideo(u.raw_video, other.raw_video);
			break;
		// The same object goes to both helpers, each of which sees one of its two base classes.
		case B_MEDIA_RAW_AUDIO:
			SpecializeRawAudio(u.raw_audio, other.raw_audio);
			SpecializeMultiAudio(u.raw_audio, other.raw_audio);
			break;
		case B_MEDIA_ENCODED_AUDIO:
			SpecializeRawAudio(u.encoded_audio.output, other.encoded_audio.output);
			Specialize(u.encoded_audio.encoding, other.encoded_audio.encoding);
			Specialize(u.encoded_audio.bit_rate, other.encoded_audio.bit_rate);
			Specialize(u.encoded_audio.frame_size, other.encoded_audio.frame_size);
			SpecializeMultiAudio(u.encoded_audio.multi_info, other.encoded_audio.multi_info);
			break;
		case B_MEDIA_ENCODED_VIDEO:
			SpecializeRawVideo(u.encoded_video.output, other.encoded_video.output);
			Specialize(u.encoded_video.encoding, other.encoded_video.encoding);
			Specialize(u.encoded_video.avg_bit_rate, other.encoded_video.avg_bit_rate);
			Specialize(u.encoded_video.max_bit_rate, other.encoded_video.max_bit_rate);
			Specialize(u.encoded_video.frame_size, other.encoded_video.frame_size);
			Specialize(u.encoded_video.forward_history, other.encoded_video.forward_history);
			Specialize(u.encoded_video.backward_history, other.encoded_video.backward_history);
			break;
		default:
			break;
	}
}


bool
operator==(const media_format& a, const media_format& b)
{
	// Unlike in format_is_compatible(), an unknown type equals only another unknown type. Meta
	// data is compared by address, which stands for its content when SetMetaData() set it.
	if (a.type != b.type || a.user_data_type != b.user_data_type
		|| memcmp(a.user_data, b.user_data, sizeof(a.user_data)) != 0 || a.meta_data != b.meta_data
		|| a.meta_data_size != b.meta_data_size) {
		return false;
	}
	switch (a.type) {
		case B_MEDIA_RAW_AUDIO:
			return a.u.raw_audio == b.u.raw_audio;
		case B_MEDIA_RAW_VIDEO:
			return a.u.raw_video == b.u.raw_video;
		case B_MEDIA_ENCODED_AUDIO:
			return a.u.encoded_audio == b.u.encoded_audio;
		case B_MEDIA_ENCODED_VIDEO:
			return a.u.encoded_video == b.u.encoded_video;
		default:
			// Without a union member to compare by field, the reserved words decide. The
			// constructor's zeroing makes two untouched formats equal here.
			return memcmp(a.u._reserved_, b.u._reserved_, sizeof(a.u._reserved_)) == 0;
	}
}


bool
operator!=(const media_format& a, const media_format& b)
{
	return !(a == b);
}


// Tells whether the two could still be settled on one format. It is symmetric, and user data takes
// no part in it.
bool
format_is_compatible(const media_format& format, const media_format& requirements)
{
	// An unknown type on either side accepts the other at once, before meta data or any field is
	// looked at.
	if (format.type == B_MEDIA_UNKNOWN_TYPE || requirements.type == B_MEDIA_UNKNOWN_TYPE)
		return true;
	if (format.type != requirements.type)
		return false;
	// Only two set-ups that are both present can conflict; a format without one goes with any.
	if (format.meta_data != nullptr && requirements.meta_data != nullptr
		&& format.meta_data != requirements.meta_data) {
		return false;
	}

	const auto& a = format.u;
	const auto& b = requirements.u;
	switch (format.type) {
		case B_MEDIA_RAW_VIDEO:
			return RawVideoCompatible(a.raw_video, b.raw_video);
		case B_MEDIA_RAW_AUDIO:
			return RawAudioCompatible(a.raw_audio, b.raw_audio)
				&& MultiAudioCompatible(a.raw_audio, b.raw_audio);
		case B_MEDIA_ENCODED_AUDIO:
			return RawAudioCompatible(a.encoded_audio.output, b.encoded_audio.output)
				&& Agrees(a.encoded_audio.encoding, b.encoded_audio.encoding)
				&& Agrees(a.encoded_audio.bit_rate, b.encoded_audio.bit_rate)
				&& Agrees(a.encoded_audio.frame_size, b.encoded_audio.frame_size)
				&& MultiAudioCompatible(a.encoded_audio.multi_info, b.encoded_audio.multi_info);
		// The two history fields are not compared, so formats that differ only in these are
		// compatible although operator== tells them apart.
		case B_MEDIA_ENCODED_VIDEO:
			return RawVideoCompatible(a.encoded_video.output, b.encoded_video.output)
				&& Agrees(a.encoded_video.encoding, b.encoded_video.encoding)
				&& Agrees(a.encoded_video.avg_bit_rate, b.encoded_video.avg_bit_rate)
				&& Agrees(a.encoded_video.max_bit_rate, b.encoded_video.max_bit_rate)
				&& Agrees(a.encoded_video.frame_size, b.encoded_video.frame_size);
		// For the remaining types, equal type and no conflict in meta data are enough.
		default:
			return true;
	}
}


media_input::media_input()
	: format(),
	  _reserved_media_input_()
{
	// The name is a plain array that the initialiser list does not cover; cleared, it reads as an
	// empty string until someone fills it in.
	memset(name, 0, sizeof(name));
}


media_output::media_output()
	: format(),
	  _reserved_media_output_()
{
	memset(name, 0, sizeof(name));
}


live_node_info::live_node_info()
	: hint_point(0, 0)
{
	memset(name, 0, sizeof(name));
	memset(reserved, 0, sizeof(reserved));
}


buffer_clone_info::buffer_clone_info()
	: buffer(0),
	  area(0),
	  offset(0),
	  size(0),
	  flags(0),
	  _reserved_()
{
}


// Both ids start at -1, so a record that was never filled in differs from one that holds id 0.
dormant_node_info::dormant_node_info()
	: addon(-1),
	  flavor_id(-1)
{
	memset(name, 0, sizeof(name));
	memset(reserved, 0, sizeof(reserved));
}


bool
operator==(const dormant_node_info& a, const dormant_node_info& b)
{
	// The names are compared up to their terminator, so leftover bytes behind it do not matter,
	// and the bound keeps a name that fills the whole array from being read past its end.
	return a.addon == b.addon && a.flavor_id == b.flavor_id
		&& strncmp(a.name, b.name, sizeof(a.name)) == 0;
}


bool
operator!=(const dormant_node_info& a, const dormant_node_info& b)
{
	return !(a == b);
}


bool
operator<(const dormant_node_info& a, const dormant_node_info& b)
{
	// The name is left out of the order, so records with the same add-on and flavor share one key
	// even if their names differ.
	if (a.addon != b.addon)
		return a.addon < b.addon;
	return a.flavor_id < b.flavor_id;
}


// Returns string literals: the result is never null and must not be freed.
const char*
media_type_name(int32 type)
{
	switch (type) {
		case B_MEDIA_NO_TYPE:
			return "no type";
		// Named for how format_is_compatible() treats it, as a type that goes with every other.
		case B_MEDIA_UNKNOWN_TYPE:
			return "any type";
		case B_MEDIA_RAW_AUDIO:
			return "raw audio";
		case B_MEDIA_RAW_VIDEO:
			return "raw video";
		case B_MEDIA_VBL:
			return "vertical blank";
		case B_MEDIA_TIMECODE:
			return "time code";
		case B_MEDIA_MIDI:
			return "MIDI";
		case B_MEDIA_TEXT:
			return "text";
		case B_MEDIA_HTML:
			return "HTML";
		case B_MEDIA_MULTISTREAM:
			return "multistream";
		case B_MEDIA_PARAMETERS:
			return "parameters";
		case B_MEDIA_ENCODED_AUDIO:
			return "encoded audio";
		case B_MEDIA_ENCODED_VIDEO:
			return "encoded video";
		case B_MEDIA_PRIVATE:
			return "private";
		default:
			// Types from B_MEDIA_FIRST_USER_TYPE upwards without a case above are the
			// applications' own; the other values have no meaning here.
			return type >= B_MEDIA_FIRST_USER_TYPE ? "user type" : "unknown type";
	}
}
