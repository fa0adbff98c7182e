#ifndef _FILE_H
#define _FILE_H

#include <StorageDefs.h>
#include <SupportDefs.h>

// A regular file opened by path. Read and Write share one file position;
// ReadAt and WriteAt leave it alone and may be called from several threads
// at once. A copy opens the same file again, with a position of its own.
class BFile {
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

	virtual ssize_t Read(void* buffer, size_t size);
	virtual ssize_t ReadAt(off_t position, void* buffer, size_t size);
	virtual ssize_t Write(const void* buffer, size_t size);
	virtual ssize_t WriteAt(off_t position, const void* buffer, size_t size);

	// seekMode is SEEK_SET, SEEK_CUR or SEEK_END; the result is the new
	// position or a negative status.
	virtual off_t Seek(off_t offset, uint32 seekMode);
	virtual off_t Position() const;

	virtual status_t GetSize(off_t* size) const;
	virtual status_t SetSize(off_t size);

private:
	status_t _Open(const char* path, uint32 openMode);

	int fDescriptor;
	uint32 fMode;
	status_t fInitStatus;
};

#endif
