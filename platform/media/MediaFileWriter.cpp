/*
 * Runs libavformat's Matroska muxer and carries its output to the destination through the
 * callbacks _Write() and _Seek(). The calls go in the order AddStream(), WriteHeader(),
 * WritePacket() and Finish(). Results of the muxer pass through _Check(), which keeps the first
 * failure in fFailure and has the file cut. fPosition counts from fBase, and fWholeEnd takes its
 * value when the I/O buffer is empty after the header or a packet.
 */
#include "MediaFileWriter.h"

#include <stdio.h>

#include <DataIO.h>

#include "CodecLibrary.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}


namespace {

const int kBufferSize = 64 * 1024;
// A failing write costs at most this much of what was recorded.
const char* const kClusterTimeLimit = "1000";
// The muxer reads both limits as text, the time in milliseconds and the size in bytes: a cluster
// ends after about one second or 4 MiB, whichever comes first.
const char* const kClusterSizeLimit = "4194304";
const AVRational kMicroseconds = { 1, 1000000 };


status_t
StatusFor(int error)
{
	if (error == AVERROR(ENOMEM))
		return B_NO_MEMORY;
	if (error == AVERROR(EINVAL))
		return B_BAD_VALUE;
	return B_ERROR;
}

} // namespace


namespace BPrivate {

MediaFileWriter::MediaFileWriter(BDataIO* destination)
	: fDestination(destination),
	  fPositioned(dynamic_cast<BPositionIO*>(destination)),
	  fContext(nullptr),
	  fIO(nullptr),
	  fBase(0),
	  fPosition(0),
	  fWholeEnd(0),
	  fInitStatus(B_NO_INIT),
	  fFailure(B_OK),
	  fCut(false),
	  fHeaderWritten(false),
	  fFinished(false)
{
	if (destination == nullptr) {
		fInitStatus = B_BAD_VALUE;
		return;
	}
	QuietLibraryLog();
	// A destination that has the positioning interface but cannot tell its position is treated as
	// a plain stream, with fBase back at 0.
	if (fPositioned != nullptr) {
		fBase = fPositioned->Position();
		if (fBase < 0)
			fPositioned = nullptr;
	}
	if (fBase < 0)
		fBase = 0;
	if (avformat_alloc_output_context2(&fContext, nullptr, "matroska", nullptr) < 0
		|| fContext == nullptr) {
		fInitStatus = B_NO_MEMORY;
		return;
	}
	uint8_t* buffer = static_cast<uint8_t*>(av_malloc(kBufferSize));
	if (buffer != nullptr) {
		// The 1 opens the context for writing, so there is no read callback. Passing this lets the
		// static callbacks find their writer.
		fIO = avio_alloc_context(buffer, kBufferSize, 1, this, nullptr, &_Write,
			fPositioned != nullptr ? &_Seek : nullptr);
	}
	if (fIO == nullptr) {
		// Until the I/O context exists the buffer has no other owner. av_free() accepts null, so a
		// failed allocation may come here too.
		av_free(buffer);
		fInitStatus = B_NO_MEMORY;
		return;
	}
	// Without seeking back, the muxer writes the file as a live stream
	// does: no index, lengths left open.
	fIO->seekable = fPositioned != nullptr ? AVIO_SEEKABLE_NORMAL : 0;
	fContext->pb = fIO;
	// Tells libavformat that the I/O context is the caller's and not its own to close.
	fContext->flags |= AVFMT_FLAG_CUSTOM_IO;
	fInitStatus = B_OK;
}


MediaFileWriter::~MediaFileWriter()
{
	if (fContext != nullptr)
		avformat_free_context(fContext);
	if (fIO != nullptr) {
		// What the context still buffers is not written now: after a
		// failure, or an ending without Finish(), it is not wanted.
		av_freep(&fIO->buffer);
		// The buffer is freed separately, through fIO, since the library may have replaced the one
		// it was given and does not free it with the context.
		avio_context_free(&fIO);
	}
}


bool
MediaFileWriter::Takes(int codecID) const
{
	// The query can also answer with a negative error when the muxer does not know; only a plain 1
	// counts as yes.
	return fContext != nullptr
		&& avformat_query_codec(
			   fContext->oformat, static_cast<AVCodecID>(codecID), FF_COMPLIANCE_NORMAL)
		== 1;
}


bool
MediaFileWriter::KeepsSetUpInHeader() const
{
	return fContext != nullptr && (fContext->oformat->flags & AVFMT_GLOBALHEADER) != 0;
}


int32
MediaFileWriter::AddStream(const AVCodecParameters* parameters)
{
	if (fInitStatus != B_OK)
		return fInitStatus;
	if (fHeaderWritten || parameters == nullptr)
		return B_NOT_ALLOWED;
	if (!Takes(parameters->codec_id))
		return B_MEDIA_BAD_FORMAT;
	AVStream* stream = avformat_new_stream(fContext, nullptr);
	if (stream == nullptr || avcodec_parameters_copy(stream->codecpar, parameters) < 0)
		return B_NO_MEMORY;
	// A tag copied from another container may mean nothing in Matroska; with 0 the muxer picks its
	// own.
	stream->codecpar->codec_tag = 0;
	// Only a wish: writing the header may change the time base, which is why WritePacket()
	// converts to whatever the stream then has.
	stream->time_base = kMicroseconds;
	return stream->index;
}


status_t
MediaFileWriter::SetCopyright(const char* text)
{
	if (fInitStatus != B_OK)
		return fInitStatus;
	if (fHeaderWritten)
		return B_NOT_ALLOWED;
	return av_dict_set(&fContext->metadata, "copyright", text, 0) < 0 ? B_NO_MEMORY : B_OK;
}


status_t
MediaFileWriter::WriteHeader()
{
	if (fInitStatus != B_OK)
		return fInitStatus;
	if (fHeaderWritten)
		return B_NOT_ALLOWED;
	if (fContext->nb_streams == 0)
		return B_NO_INIT;
	AVDictionary* options = nullptr;
	av_dict_set(&options, "cluster_time_limit", kClusterTimeLimit, 0);
	av_dict_set(&options, "cluster_size_limit", kClusterSizeLimit, 0);
	int result = avformat_write_header(fContext, &options);
	// avformat_write_header() leaves the options it did not use in the dictionary, so it is freed
	// on success and failure alike.
	av_dict_free(&options);
	if (result >= 0)
		avio_flush(fIO);
	status_t status = _Check(result);
	if (status != B_OK)
		return status;
	fHeaderWritten = true;
	// The flush above emptied the buffer, so fPosition covers the whole header. A failure before
	// the first whole cluster cuts back to here.
	fWholeEnd = fPosition;
	return B_OK;
}


status_t
MediaFileWriter::WritePacket(int32 stream, AVPacket* packet)
{
	if (fFailure != B_OK)
		return fFailure;
	if (!fHeaderWritten || fFinished)
		return B_NOT_ALLOWED;
	if (stream < 0 || stream >= static_cast<int32>(fContext->nb_streams) || packet == nullptr)
		return B_BAD_VALUE;
	packet->stream_index = stream;
	// Changes the caller's packet in place. With a time base of 1/1000, a time of 40000
	// microseconds becomes 40. av_write_frame() does not interleave, so the packets of several
	// streams must come in a suitable order.
	av_packet_rescale_ts(packet, kMicroseconds, fContext->streams[stream]->time_base);
	status_t status = _Check(av_write_frame(fContext, packet));
	// A cluster that ended reached the file whole; one under way is still
	// the muxer's own.
	if (status == B_OK && _Drained())
		fWholeEnd = fPosition;
	return status;
}


status_t
MediaFileWriter::Flush()
{
	if (fFailure != B_OK)
		return fFailure;
	if (!fHeaderWritten || fFinished)
		return B_OK;
	avio_flush(fIO);
	// avio_flush() returns nothing; passing 0 makes _Check() look at the error kept in the I/O
	// context.
	return _Check(0);
}


status_t
MediaFileWriter::Finish()
{
	if (fFailure != B_OK)
		return fFailure;
	if (fFinished)
		return B_OK;
	if (!fHeaderWritten)
		return B_NO_INIT;
	int result = av_write_trailer(fContext);
	if (result >= 0)
		avio_flush(fIO);
	// Set on failure too, so no packet follows a trailer. fWholeEnd stays put, and a failed ending
	// cuts back to the last whole cluster.
	fFinished = true;
	return _Check(result);
}


bool
MediaFileWriter::_Drained() const
{
	return fIO->buf_ptr == fIO->buffer;
}


status_t
MediaFileWriter::_Check(int result)
{
	// The muxer can report success while a buffered write failed; that error shows only in the I/O
	// context.
	if (fFailure == B_OK && fIO->error < 0 && result >= 0)
		result = fIO->error;
	if (result >= 0 && fFailure == B_OK)
		return B_OK;
	// A status that _Write() stored comes first, since it is the destination's own and says more
	// than the general I/O error the muxer passes on.
	_Fail(fFailure != B_OK ? fFailure : StatusFor(result));
	return fFailure;
}


void
MediaFileWriter::_Fail(status_t status)
{
	if (fFailure == B_OK)
		fFailure = status;
	// fFailure may have been set by _Write() already, so a flag of its own tells whether the cut
	// was made. With a start at 100 and 5000 whole bytes the size becomes 5100, which keeps what
	// lay before the file.
	if (fCut)
		return;
	fCut = true;
	// Half a cluster, or a header without its end, would not play.
	if (fPositioned != nullptr)
		fPositioned->SetSize(fBase + fWholeEnd);
}


int
MediaFileWriter::_Write(void* opaque, uint8_t* buffer, int size)
{
	MediaFileWriter* writer = static_cast<MediaFileWriter*>(opaque);
	// Refusing everything after a failure keeps the muxer from writing behind the point where the
	// file is cut.
	if (writer->fFailure != B_OK)
		return AVERROR(EIO);
	int written = 0;
	while (written < size) {
		ssize_t result = writer->fDestination->Write(buffer + written, size - written);
		// A short write is continued, but 0 counts as a failure, or the loop would never end.
		if (result <= 0) {
			writer->fFailure = result < 0 ? static_cast<status_t>(result) : B_IO_ERROR;
			return AVERROR(EIO);
		}
		written += static_cast<int>(result);
		writer->fPosition += result;
	}
	return written;
}


int64_t
MediaFileWriter::_Seek(void* opaque, int64_t offset, int whence)
{
	MediaFileWriter* writer = static_cast<MediaFileWriter*>(opaque);
	BPositionIO* file = writer->fPositioned;
	// Asks for the length without moving; what precedes fBase is not counted.
	if ((whence & AVSEEK_SIZE) != 0) {
		off_t size;
		if (file->GetSize(&size) != B_OK)
			return AVERROR(ENOSYS);
		return size - writer->fBase;
	}
	// The force flag may come along with the direction and would spoil the comparisons below. Only
	// SEEK_SET needs fBase added, as the other two are relative.
	whence &= ~AVSEEK_FORCE;
	off_t position;
	if (whence == SEEK_SET)
		position = file->Seek(writer->fBase + offset, SEEK_SET);
	else if (whence == SEEK_CUR)
		position = file->Seek(offset, SEEK_CUR);
	else if (whence == SEEK_END)
		position = file->Seek(offset, SEEK_END);
	else
		return AVERROR(EINVAL);
	if (position < 0)
		return AVERROR(EIO);
	// Turned back into an offset from fBase, the only kind the muxer knows: position 150 with
	// fBase 100 is 50.
	writer->fPosition = position - writer->fBase;
	return writer->fPosition;
}

} // namespace BPrivate
