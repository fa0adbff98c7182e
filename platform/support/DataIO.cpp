/*
 * Gives BPositionIO its default file-like calls: Read() and Write() run ReadAt() or WriteAt() at
 * the current position and then move it on, and GetSize() finds the end by seeking.
 */
#include <DataIO.h>

#include <stdio.h>

#include <Errors.h>


BDataIO::BDataIO()
{
}


BDataIO::~BDataIO()
{
}


BPositionIO::BPositionIO()
{
}


BPositionIO::~BPositionIO()
{
}


ssize_t
BPositionIO::Read(void* buffer, size_t size)
{
	off_t position = Position();
	if (position < 0)
		return position;
	ssize_t result = ReadAt(position, buffer, size);
	// Only the bytes really read move the position: 3 of 10 read at position 5 leave it at 8. An
	// error or an empty read leaves it at 5.
	if (result > 0)
		Seek(position + result, SEEK_SET);
	return result;
}


ssize_t
BPositionIO::Write(const void* buffer, size_t size)
{
	off_t position = Position();
	if (position < 0)
		return position;
	ssize_t result = WriteAt(position, buffer, size);
	if (result > 0)
		Seek(position + result, SEEK_SET);
	return result;
}


status_t
BPositionIO::SetSize(off_t)
{
	return B_UNSUPPORTED;
}


status_t
BPositionIO::GetSize(off_t* size) const
{
	if (size == nullptr)
		return B_BAD_VALUE;
	// The end is where a seek to it lands; the position is put back.
	BPositionIO* self = const_cast<BPositionIO*>(this);
	off_t position = Position();
	if (position < 0)
		return position;
	off_t end = self->Seek(0, SEEK_END);
	self->Seek(position, SEEK_SET);
	if (end < 0)
		return end;
	*size = end;
	return B_OK;
}
