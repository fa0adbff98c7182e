/*
 * Offers Matroska as the one file format, lists the video encoders for it and records tracks into
 * a file. A BMediaFile owns a MediaFileWriter and its tracks, and the tracks hold a plain pointer
 * to that writer. Tracks are created first, CommitHeader() then has each add its stream and writes
 * the header, and CloseFile() drains the tracks and finishes the file. The destination is not
 * owned and must outlive the object, since the destructor may still write to it.
 */
#include <MediaFile.h>

#include <string.h>

#include <DataIO.h>
#include <MediaTrack.h>

#include "MediaFileWriter.h"
#include "TrackEncoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
}


using BPrivate::MediaFileWriter;
using BPrivate::TrackEncoder;


namespace {

const char* const kMatroskaShortName = "mkv";
const uint32 kMatroskaID = 1;


// Finds the encoder by the short name that get_next_encoder() filled in. That name has to fit the
// field whole, as one cut by Copy() would no longer match.
const BPrivate::VideoEncoderChoice*
ChoiceFor(const media_codec_info* codec)
{
	if (codec == nullptr)
		return nullptr;
	for (int32 i = 0; i < TrackEncoder::CountChoices(); i++) {
		const BPrivate::VideoEncoderChoice* choice = TrackEncoder::ChoiceAt(i);
		if (strcmp(choice->shortName, codec->short_name) == 0)
			return choice;
	}
	return nullptr;
}


void
Copy(char* target, size_t size, const char* text)
{
	// strncpy() leaves no terminator when the text is too long, hence the last byte set by hand:
	// "matroska" into 4 bytes gives "mat". The size must be at least 1.
	strncpy(target, text, size - 1);
	target[size - 1] = '\0';
}

} // namespace


status_t
get_next_file_format(int32* cookie, media_file_format* format)
{
	if (cookie == nullptr || format == nullptr)
		return B_BAD_VALUE;
	// The cookie starts at 0 and is 1 after the only format, so the second call ends the caller's
	// loop.
	if (*cookie != 0)
		return B_BAD_INDEX;
	memset(format, 0, sizeof(*format));
	format->capabilities = media_file_format::B_WRITABLE | media_file_format::B_PERFECTLY_SEEKABLE
		| media_file_format::B_KNOWS_RAW_VIDEO | media_file_format::B_KNOWS_ENCODED_VIDEO;
	format->id.internal_id = kMatroskaID;
	format->family = B_MISC_FORMAT_FAMILY;
	format->version = 100;
	Copy(format->mime_type, sizeof(format->mime_type), "video/x-matroska");
	Copy(format->pretty_name, sizeof(format->pretty_name), "Matroska");
	Copy(format->short_name, sizeof(format->short_name), kMatroskaShortName);
	Copy(format->file_extension, sizeof(format->file_extension), "mkv");
	(*cookie)++;
	return B_OK;
}


status_t
get_next_encoder(int32* cookie, const media_file_format* fileFormat,
	const media_format* inputFormat, media_format* outputFormat, media_codec_info* codec)
{
	if (cookie == nullptr || fileFormat == nullptr || inputFormat == nullptr
		|| outputFormat == nullptr || codec == nullptr) {
		return B_BAD_VALUE;
	}
	// An unsuitable file or input answers as the end of the list does, so a caller's loop simply
	// finds no encoders.
	if (fileFormat->id.internal_id != kMatroskaID || inputFormat->type != B_MEDIA_RAW_VIDEO)
		return B_BAD_INDEX;
	// Only frames that the encoders can be fed.
	color_space space = inputFormat->u.raw_video.display.format;
	// An open colour space passes, as the frames may yet turn out to be ones the encoder takes.
	if (space != B_NO_COLOR_SPACE && TrackEncoder::PixelFormatFor(space) == AV_PIX_FMT_NONE)
		return B_BAD_INDEX;
	const BPrivate::VideoEncoderChoice* choice = TrackEncoder::ChoiceAt(*cookie);
	if (choice == nullptr)
		return B_BAD_INDEX;
	const AVCodec* library = avcodec_find_encoder_by_name(choice->libraryName);
	memset(codec, 0, sizeof(*codec));
	Copy(codec->pretty_name, sizeof(codec->pretty_name), choice->prettyName);
	Copy(codec->short_name, sizeof(codec->short_name), choice->shortName);
	// An encoder that the linked libavcodec lacks is still listed, with id 0.
	codec->id = library != nullptr ? library->id : 0;
	*outputFormat = media_format();
	outputFormat->type = B_MEDIA_ENCODED_VIDEO;
	outputFormat->u.encoded_video.output = inputFormat->u.raw_video;
	outputFormat->u.encoded_video.encoding
		= static_cast<media_encoded_video_format::video_encoding>(codec->id);
	(*cookie)++;
	return B_OK;
}


// When an argument is refused there is no writer at all, so the methods must test fInitStatus
// before they touch fWriter.
BMediaFile::BMediaFile(BDataIO* destination, const media_file_format* format, int32)
	: fInitStatus(B_NO_INIT),
	  fClosed(false)
{
	if (destination == nullptr || format == nullptr) {
		fInitStatus = B_BAD_VALUE;
		return;
	}
	if (format->id.internal_id != kMatroskaID) {
		fInitStatus = B_MEDIA_BAD_FORMAT;
		return;
	}
	fWriter = std::make_unique<MediaFileWriter>(destination);
	fInitStatus = fWriter->InitCheck();
}


BMediaFile::~BMediaFile()
{
	// Closing comes before the tracks are deleted because it drains them. The writer, a member,
	// goes only after this body, so the tracks' pointer to it holds until then.
	if (fInitStatus == B_OK && !fClosed)
		CloseFile();
	for (BMediaTrack* track : fTracks)
		delete track;
}


status_t
BMediaFile::InitCheck() const
{
	return fInitStatus;
}


// On success the caller's raw format is overwritten with the encoded one; on failure it is left
// alone. After the header no track can be added.
BMediaTrack*
BMediaFile::CreateTrack(media_format* format, const media_codec_info* codec, uint32)
{
	if (fInitStatus != B_OK || fWriter->HeaderWritten() || format == nullptr
		|| format->type != B_MEDIA_RAW_VIDEO) {
		return nullptr;
	}
	const BPrivate::VideoEncoderChoice* choice = ChoiceFor(codec);
	if (choice == nullptr)
		return nullptr;
	auto encoder = std::make_unique<TrackEncoder>(*choice, format->u.raw_video);
	if (encoder->InitCheck() != B_OK || !fWriter->Takes(encoder->Codec()->id))
		return nullptr;
	media_format encoded;
	encoded.type = B_MEDIA_ENCODED_VIDEO;
	encoded.u.encoded_video.output = format->u.raw_video;
	encoded.u.encoded_video.encoding
		= static_cast<media_encoded_video_format::video_encoding>(encoder->Codec()->id);
	// The codec id was read above because the encoder moves into the track here.
	BMediaTrack* track = new BMediaTrack(fWriter.get(), -1, std::move(encoder), encoded, codec);
	fTracks.push_back(track);
	*format = encoded;
	return track;
}


// For frames that arrive already encoded. No encoder is there to supply the codec or the size, so
// both must be set; a width or height of 0 means open and is refused.
BMediaTrack*
BMediaFile::CreateTrack(media_format* format, uint32)
{
	if (fInitStatus != B_OK || fWriter->HeaderWritten() || format == nullptr
		|| format->type != B_MEDIA_ENCODED_VIDEO || format->u.encoded_video.encoding == 0
		|| format->Width() == 0 || format->Height() == 0
		|| !fWriter->Takes(format->u.encoded_video.encoding)) {
		return nullptr;
	}
	BMediaTrack* track = new BMediaTrack(fWriter.get(), -1, nullptr, *format, nullptr);
	fTracks.push_back(track);
	return track;
}


status_t
BMediaFile::ReleaseTrack(BMediaTrack* track)
{
	// The pointer is only compared until it is found, so a track of another file gets B_BAD_VALUE
	// and is not deleted.
	for (auto each = fTracks.begin(); each != fTracks.end(); each++) {
		if (*each != track)
			continue;
		// Before the header there is no stream of it yet; after, the file
		// keeps what it holds, and what its encoder still holds goes.
		delete track;
		fTracks.erase(each);
		return B_OK;
	}
	return B_BAD_VALUE;
}


int32
BMediaFile::CountTracks() const
{
	return static_cast<int32>(fTracks.size());
}


status_t
BMediaFile::AddCopyright(const char* data)
{
	if (fInitStatus != B_OK)
		return fInitStatus;
	if (data == nullptr)
		return B_BAD_VALUE;
	status_t status = fWriter->SetCopyright(data);
	if (status == B_OK)
		fCopyright = data;
	return status;
}


const char*
BMediaFile::Copyright() const
{
	return fCopyright.empty() ? nullptr : fCopyright.c_str();
}


status_t
BMediaFile::CommitHeader()
{
	if (fInitStatus != B_OK)
		return fInitStatus;
	if (fWriter->HeaderWritten())
		return B_NOT_ALLOWED;
	// Streams are added in the order the tracks were created, and the first failure stops before
	// the header is written. A file without tracks gets B_NO_INIT from the writer.
	for (BMediaTrack* track : fTracks) {
		status_t status = track->_AddStream();
		if (status != B_OK)
			return status;
	}
	return fWriter->WriteHeader();
}


status_t
BMediaFile::CloseFile()
{
	if (fInitStatus != B_OK)
		return fInitStatus;
	if (fClosed)
		return fWriter->Failure();
	// Set before the work, so that the destructor does not close a second time after a failure.
	fClosed = true;
	if (!fWriter->HeaderWritten())
		return B_NO_INIT;
	status_t result = B_OK;
	// Each track is drained even if an earlier one failed, and the first error is the one
	// reported. This has to precede Finish(), after which the writer takes no more packets.
	for (BMediaTrack* track : fTracks) {
		status_t status = track->_Drain();
		if (result == B_OK)
			result = status;
	}
	status_t status = fWriter->Finish();
	return result != B_OK ? result : status;
}
