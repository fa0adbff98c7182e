#ifndef _FILE_H
#define _FILE_H

#include <DataIO.h>
#include <StorageDefs.h>
#include <SupportDefs.h>

// A regular file opened by path. Read and Write share one file position;
// ReadAt and WriteAt leave it alone and may be called from several threads
// at once. A copy opens the same file again, with a position of its own.
class BFile : public BPositionIO {
public:
	BFile();
	BFile(const char* path, uint32 openMode);
	BFile(const BFile& other);
	virtual ~BFile();

	BFile& operator=(const BFile& other);

	status_t SetTo(const char* path, uint32 openMode);
	void Unset();
	status_t InitCheck() const;

	bool IsReadable() const;
	bool IsWritable() const;

	ssize_t Read(void* buffer, size_t size) override;
	ssize_t ReadAt(off_t position, void* buffer, size_t size) override;
	ssize_t Write(const void* buffer, size_t size) override;
	ssize_t WriteAt(off_t position, const void* buffer, size_t size) override;

	// seekMode is SEEK_SET, SEEK_CUR or SEEK_END; the result is the new
	// position or a negative status.
	off_t Seek(off_t offset, uint32 seekMode) override;
	off_t Position() const override;

	status_t GetSize(off_t* size) const override;
	status_t SetSize(off_t size) override;

	// Takes the file for this object alone, as long as it is open: Lock() of
	// the same file through any other object, in this program or another,
	// answers B_BUSY, and the video producers do not offer a locked file.
	// Only a writable file can be locked (B_NOT_ALLOWED).
	status_t Lock();
	status_t Unlock();

private:
	status_t _Open(const char* path, uint32 openMode);

	int fDescriptor;
	uint32 fMode;
	status_t fInitStatus;
};

#endif
