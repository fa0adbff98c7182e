#ifndef _DATA_IO_H
#define _DATA_IO_H

#include <sys/types.h>

#include <SupportDefs.h>

// Something bytes can be read from and written to, one after another. Read
// and Write answer the number of bytes moved, or a negative status; they may
// move fewer than asked.
class BDataIO {
public:
	BDataIO();
	virtual ~BDataIO();

	virtual ssize_t Read(void* buffer, size_t size) = 0;
	virtual ssize_t Write(const void* buffer, size_t size) = 0;

	BDataIO(const BDataIO&) = delete;
	BDataIO& operator=(const BDataIO&) = delete;
};


// Bytes at positions: a file, or memory laid out like one. Read and Write
// move the position; ReadAt and WriteAt leave it alone. Seek takes
// SEEK_SET, SEEK_CUR or SEEK_END and answers the new position, or a
// negative status.
class BPositionIO : public BDataIO {
public:
	BPositionIO();
	~BPositionIO() override;

	ssize_t Read(void* buffer, size_t size) override;
	ssize_t Write(const void* buffer, size_t size) override;

	virtual ssize_t ReadAt(off_t position, void* buffer, size_t size) = 0;
	virtual ssize_t WriteAt(off_t position, const void* buffer, size_t size) = 0;

	virtual off_t Seek(off_t position, uint32 seekMode) = 0;
	virtual off_t Position() const = 0;

	virtual status_t SetSize(off_t size);
	virtual status_t GetSize(off_t* size) const;
};

#endif
