/*
 * Swaps the byte order of a run of values in place. swap_data() gets the width of one value from
 * UnitSize(), decides from the action and the host's own order whether there is anything to do,
 * and has SwapUnits() reverse each unit.
 */
#include <ByteOrder.h>

namespace {

// The size of the units that make up data of a type, 0 for data that is not
// swapped.
size_t
UnitSize(type_code type)
{
	switch (type) {
		case B_INT16_TYPE:
		case B_UINT16_TYPE:
			return 2;
		case B_INT32_TYPE:
		case B_UINT32_TYPE:
		case B_FLOAT_TYPE:
		// Points and rectangles are runs of floats.
		case B_POINT_TYPE:
		case B_RECT_TYPE:
			return 4;
		case B_SIZE_T_TYPE:
		case B_SSIZE_T_TYPE:
		case B_TIME_TYPE:
			return sizeof(size_t);
		case B_INT64_TYPE:
		case B_UINT64_TYPE:
		case B_DOUBLE_TYPE:
		case B_OFF_T_TYPE:
			return 8;
		// Pointer and size types follow the width of the build, so they end up in the 4 or the 8
		// byte case below.
		case B_POINTER_TYPE:
			return sizeof(void*);
	}
	return 0;
}


template <typename Unit, Unit (*Swap)(Unit)>
void
SwapUnits(void* data, size_t length)
{
	uint8* bytes = static_cast<uint8*>(data);
	// A tail shorter than one unit stays untouched: 10 bytes of 4 byte units swap 8.
	for (size_t offset = 0; offset + sizeof(Unit) <= length; offset += sizeof(Unit)) {
		Unit unit;
		// Copied out and back because data need not be aligned for Unit.
		memcpy(&unit, bytes + offset, sizeof(unit));
		unit = Swap(unit);
		memcpy(bytes + offset, &unit, sizeof(unit));
	}
}

}


status_t
swap_data(type_code type, void* data, size_t length, swap_action action)
{
	if (data == nullptr && length > 0)
		return B_BAD_VALUE;
	size_t unitSize = UnitSize(type);
	if (unitSize == 0)
		return B_BAD_VALUE;

	bool swap;
	switch (action) {
		case B_SWAP_HOST_TO_LENDIAN:
		case B_SWAP_LENDIAN_TO_HOST:
			swap = B_HOST_IS_BENDIAN;
			break;
		case B_SWAP_HOST_TO_BENDIAN:
		case B_SWAP_BENDIAN_TO_HOST:
			swap = B_HOST_IS_LENDIAN;
			break;
		case B_SWAP_ALWAYS:
			swap = true;
			break;
		default:
			return B_BAD_VALUE;
	}
	// Checked after type and action, so bad arguments fail on every host.
	if (!swap)
		return B_OK;

	switch (unitSize) {
		case 2:
			SwapUnits<uint16, __swap_int16>(data, length);
			break;
		case 4:
			SwapUnits<uint32, __swap_int32>(data, length);
			break;
		case 8:
			SwapUnits<uint64, __swap_int64>(data, length);
			break;
	}
	return B_OK;
}


bool
is_type_swapped(type_code type)
{
	return UnitSize(type) != 0;
}
