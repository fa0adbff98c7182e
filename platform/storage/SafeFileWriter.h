#ifndef _SAFE_FILE_WRITER_H
#define _SAFE_FILE_WRITER_H

#include <stdio.h>
#include <string>
#include <sys/types.h>

#include <SupportDefs.h>

namespace BPrivate {

// Writes a file that the program makes (a screenshot, a saved picture, a
// recording) without ever replacing what is not its own: the path must name
// nothing yet, or a regular file of the effective user's. A FIFO, a socket, a
// device, a folder, a dangling symbolic link or another user's file there is
// refused and left as it was. A symbolic link to a regular file of the user's
// is followed, so that the link stays.
//
// The content goes into a new file beside the target, which Commit() flushes
// and renames into place: a reader never sees half a file, and a failed or
// abandoned write leaves the target untouched.
//
//	SafeFileWriter writer;
//	if (writer.Open(path) != B_OK)
//		fprintf(stderr, "... \"%s\" %s\n", path, writer.Refusal());
//	... write to writer.Stream() or writer.FileDescriptor() ...
//	writer.Commit();
class SafeFileWriter {
public:
	SafeFileWriter();
	~SafeFileWriter();

	SafeFileWriter(const SafeFileWriter&) = delete;
	SafeFileWriter& operator=(const SafeFileWriter&) = delete;

	// B_NOT_ALLOWED when the path names something that must not be replaced
	// (Refusal() says what), B_IS_A_DIRECTORY for a folder, otherwise the
	// error of making the file beside it.
	status_t Open(const char* path);

	// The open file; both stay valid until Commit() or Abort().
	int FileDescriptor() const { return fDescriptor; }
	FILE* Stream();
	// For a library that opens files by name itself.
	const char* TemporaryPath() const { return fTemporary.c_str(); }
	// Where Commit() puts the file (the target of a symbolic link).
	const char* TargetPath() const { return fTarget.c_str(); }

	// Flushes the content to disk and renames it over the target, which is
	// checked once more first; on any failure the new file is removed.
	status_t Commit();
	// Removes the new file; the target stays as it was.
	void Abort();

	// Why the last Open() or Commit() refused the path ("is a FIFO, not a
	// regular file", ...), or the error's text; empty after a success.
	const char* Refusal() const { return fRefusal.c_str(); }

	// The check alone: B_OK when path may be written, else why not.
	static status_t CheckTarget(const char* path, std::string* refusal);

private:
	status_t _MakeTemporary();
	status_t _Close();
	status_t _Fail(status_t status, const char* text);

	std::string fTarget;
	std::string fTemporary;
	std::string fRefusal;
	int fDescriptor;
	FILE* fStream;
	bool fTargetExisted;
	mode_t fTargetMode;
};

}

#endif
