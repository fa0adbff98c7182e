#include "FrameReader.h"

#include <string.h>

#include <algorithm>

#include <Errors.h>

#include "FrameBudget.h"


namespace BPrivate {


FrameReader::FrameReader(uint32 maxFrameSize, FrameBudget* budget)
	: fHeaderFilled(0),
	  fBudget(budget),
	  fCharged(0),
	  fMaxFrameSize(maxFrameSize),
	  fRefusedLength(0),
	  fBroken(B_OK)
{
}


FrameReader::~FrameReader()
{
	Reset();
}


status_t
FrameReader::Append(const void* data, size_t size)
{
	const unsigned char* bytes = static_cast<const unsigned char*>(data);
	while (size > 0 && fBroken == B_OK) {
		if (fHeaderFilled < kLengthSize) {
			size_t taken = _TakeHeader(bytes, size);
			bytes += taken;
			size -= taken;
			continue;
		}
		size_t taken = fBody.Append(bytes, size);
		bytes += taken;
		size -= taken;
		if (_Charge() != B_OK)
			break;
		if (fBody.IsComplete()) {
			fWhole.push_back(std::move(fBody));
			if (fBudget != nullptr)
				fBudget->Give(fCharged);
			fCharged = 0;
			fHeaderFilled = 0;
		}
	}
	return fBroken;
}


status_t
FrameReader::Next(FrameBody* frame)
{
	if (!fWhole.empty()) {
		*frame = std::move(fWhole.front());
		fWhole.pop_front();
		return B_OK;
	}
	return fBroken != B_OK ? fBroken : B_WOULD_BLOCK;
}


void
FrameReader::Reset()
{
	fBody.Release();
	fWhole.clear();
	if (fBudget != nullptr)
		fBudget->Give(fCharged);
	fCharged = 0;
	fHeaderFilled = 0;
}


size_t
FrameReader::_TakeHeader(const unsigned char* bytes, size_t size)
{
	size_t taken = std::min(size, kLengthSize - fHeaderFilled);
	memcpy(fHeader + fHeaderFilled, bytes, taken);
	fHeaderFilled += taken;
	if (fHeaderFilled < kLengthSize)
		return taken;

	uint32 length = uint32(fHeader[0]) | uint32(fHeader[1]) << 8 | uint32(fHeader[2]) << 16
		| uint32(fHeader[3]) << 24;
	if (length == 0 || length > fMaxFrameSize) {
		fRefusedLength = length;
		_Break(B_BAD_DATA);
	} else if (fBody.Allocate(length) != B_OK)
		_Break(B_NO_MEMORY);
	else
		_Charge();
	return taken;
}


status_t
FrameReader::_Charge()
{
	// A short frame is not charged: one at a time for each connection, and
	// the connections are bounded. So a peer that spends the budget cannot
	// keep the others from being asked and answered.
	size_t inUse = fBody.Length() > FrameBody::kMappedLength ? fBody.MemoryInUse() : 0;
	if (inUse > fCharged) {
		if (fBudget != nullptr && !fBudget->Take(inUse - fCharged)) {
			_Break(B_NO_MEMORY);
			return B_NO_MEMORY;
		}
		fCharged = inUse;
	}
	return B_OK;
}


void
FrameReader::_Break(status_t status)
{
	fBroken = status;
	// A broken stream keeps nothing; the frames that were whole before are
	// still handed out.
	fBody.Release();
	if (fBudget != nullptr)
		fBudget->Give(fCharged);
	fCharged = 0;
	fHeaderFilled = 0;
}


}
