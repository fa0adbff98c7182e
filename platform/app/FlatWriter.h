#ifndef VIX2_APP_FLAT_WRITER_H
#define VIX2_APP_FLAT_WRITER_H

#include <string.h>

#include <SupportDefs.h>

namespace BPrivate {

// Writes values into a caller's buffer and never past its end; Failed()
// tells afterwards whether everything fitted.
class FlatWriter {
public:
	FlatWriter(void* buffer, size_t size)
		: fBuffer(static_cast<uint8*>(buffer)),
		  fSize(size),
		  fPosition(0),
		  fFailed(false)
	{
	}

	bool Failed() const { return fFailed; }
	size_t Position() const { return fPosition; }

	template <typename T> void Write(T value) { WriteBytes(&value, sizeof(T)); }

	void WriteBytes(const void* data, size_t size)
	{
		if (fFailed || size > fSize - fPosition) {
			fFailed = true;
			return;
		}
		if (size > 0)
			memcpy(fBuffer + fPosition, data, size);
		fPosition += size;
	}

private:
	uint8* fBuffer;
	size_t fSize;
	size_t fPosition;
	bool fFailed;
};

}

#endif
