#ifndef VIX2_APP_FLAT_READER_H
#define VIX2_APP_FLAT_READER_H

#include <string.h>

#include <bit>

#include <SupportDefs.h>

static_assert(std::endian::native == std::endian::little,
	"flattened data is written in the host's order, which must be little-endian");

namespace BPrivate {

// Reads little-endian values from a run of bytes that may be short or
// corrupt. Every read checks what is left; after the first failure every
// further read fails too, so a parser can check once at the end of a step.
class FlatReader {
public:
	FlatReader(const void* data, size_t size)
		: fData(static_cast<const uint8*>(data)),
		  fSize(size),
		  fPosition(0),
		  fFailed(false)
	{
	}

	bool Failed() const { return fFailed; }
	size_t Position() const { return fPosition; }
	size_t Remaining() const { return fFailed ? 0 : fSize - fPosition; }

	template <typename T> bool Read(T* value)
	{
		const void* bytes = Skip(sizeof(T));
		if (bytes == nullptr)
			return false;
		memcpy(value, bytes, sizeof(T));
		return true;
	}

	// The next size bytes, or null when fewer are left.
	const void* Skip(size_t size)
	{
		if (fFailed || size > fSize - fPosition) {
			fFailed = true;
			return nullptr;
		}
		const void* bytes = fData + fPosition;
		fPosition += size;
		return bytes;
	}

private:
	const uint8* fData;
	size_t fSize;
	size_t fPosition;
	bool fFailed;
};

}

#endif
