#ifndef _MEDIA_FILE_H
#define _MEDIA_FILE_H

#include <memory>
#include <string>
#include <vector>

#include <MediaDefs.h>
#include <MediaFormats.h>

class BDataIO;
class BMediaTrack;

namespace BPrivate {
class MediaFileWriter;
}

// A media file being written: tracks are created, the header is committed,
// frames or chunks go to the tracks, and CloseFile() ends the file. One
// thread at a time may use a file and its tracks.
//
// A write that fails (the disk is full, the file may grow no more) ends the
// file there: it is cut back to the end of the last whole stretch of frames
// it holds (at most a second or a few megabytes of them go), so that it
// plays to there, and every later write and CloseFile() answer that
// failure. A destination that is a BPositionIO is cut this way; another
// keeps what reached it.
class BMediaFile {
public:
	// A new file of `format` (from get_next_file_format()) written to
	// `destination`, which stays the caller's and must outlive this
	// object.
	BMediaFile(BDataIO* destination, const media_file_format* format, int32 flags = 0);
	virtual ~BMediaFile();

	status_t InitCheck() const;

	// A track whose frames, of the raw `format`, are encoded by `codec`
	// (from get_next_encoder()); on return `format` is the encoded format.
	// Null when the file takes no such track, or after CommitHeader().
	BMediaTrack* CreateTrack(media_format* format, const media_codec_info* codec, uint32 flags = 0);
	// A track of data that is encoded already, written as it comes with
	// WriteChunk().
	BMediaTrack* CreateTrack(media_format* format, uint32 flags = 0);
	// The track goes; the file keeps what was written to it.
	status_t ReleaseTrack(BMediaTrack* track);
	int32 CountTracks() const;

	status_t AddCopyright(const char* data);
	const char* Copyright() const;

	// Writes the header: the tracks are fixed from here on.
	status_t CommitHeader();
	// Encodes what the tracks still hold, writes the file's index and its
	// length, and ends it. B_OK only when the whole file was written.
	status_t CloseFile();

	BMediaFile(const BMediaFile&) = delete;
	BMediaFile& operator=(const BMediaFile&) = delete;

private:
	std::unique_ptr<BPrivate::MediaFileWriter> fWriter;
	std::vector<BMediaTrack*> fTracks;
	std::string fCopyright;
	status_t fInitStatus;
	bool fClosed;
};

#endif
