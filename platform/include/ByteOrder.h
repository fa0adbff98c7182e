/*
 * Converts integers and floating-point values between the host's byte order and little- or
 * big-endian data. The host's order is settled once, by the preprocessor, and selects one of two
 * macro sets: where the orders agree a conversion is a plain cast, otherwise it calls an inline
 * swap function. The macros that convert to the host's order reuse those that convert from it, so
 * only one block depends on the host. Buffers of typed items go through swap_data() at run time
 * instead.
 */
#ifndef _BYTEORDER_H
#define _BYTEORDER_H

#include <endian.h>
#include <string.h>

#include <SupportDefs.h>
#include <TypeConstants.h>

// Conversions between the host's byte order and little- or big-endian data.

#if __BYTE_ORDER == __LITTLE_ENDIAN
#define B_HOST_IS_LENDIAN 1
// Both macros are defined on every host, as 0 or 1, so test them with #if; #ifdef would be true
// either way.
#define B_HOST_IS_BENDIAN 0
#else
#define B_HOST_IS_LENDIAN 0
#define B_HOST_IS_BENDIAN 1
#endif

typedef enum {
	B_SWAP_HOST_TO_LENDIAN,
	B_SWAP_HOST_TO_BENDIAN,
	B_SWAP_LENDIAN_TO_HOST,
	B_SWAP_BENDIAN_TO_HOST,
	B_SWAP_ALWAYS
} swap_action;

#ifdef __cplusplus
extern "C" {
#endif

// Swaps length bytes of data made of items of type as action asks;
// B_BAD_VALUE for a type it does not know how to swap.
status_t swap_data(type_code type, void* data, size_t length, swap_action action);
// Whether swap_data() changes data of this type.
bool is_type_swapped(type_code type);

#ifdef __cplusplus
}
#endif

// 0x1234 becomes 0x3412. A wider argument is first cut to its low 16 bits.
static inline uint16
__swap_int16(uint16 value)
{
	return __builtin_bswap16(value);
}


static inline uint32
__swap_int32(uint32 value)
{
	return __builtin_bswap32(value);
}


static inline uint64
__swap_int64(uint64 value)
{
	return __builtin_bswap64(value);
}


// Reverses the bytes of the representation, not the number: 1.0f, 0x3F800000, becomes 0x0000803F.
// The result is only good for storing or swapping back, not for arithmetic.
static inline float
__swap_float(float value)
{
	uint32 bits;
	// Copying the bits avoids the aliasing violation that a pointer cast would bring.
	memcpy(&bits, &value, sizeof(bits));
	bits = __builtin_bswap32(bits);
	memcpy(&value, &bits, sizeof(bits));
	return value;
}


static inline double
__swap_double(double value)
{
	uint64 bits;
	memcpy(&bits, &value, sizeof(bits));
	bits = __builtin_bswap64(bits);
	memcpy(&value, &bits, sizeof(bits));
	return value;
}

#define B_SWAP_INT16(value) __swap_int16(value)
#define B_SWAP_INT32(value) __swap_int32(value)
#define B_SWAP_INT64(value) __swap_int64(value)
#define B_SWAP_FLOAT(value) __swap_float(value)
#define B_SWAP_DOUBLE(value) __swap_double(value)

#if B_HOST_IS_LENDIAN
// The casts give the same result types as the swap functions, so a signed argument comes out
// unsigned on either kind of host: an int16 of -1 yields 65535.
#define B_HOST_TO_LENDIAN_INT16(value) ((uint16)(value))
#define B_HOST_TO_LENDIAN_INT32(value) ((uint32)(value))
#define B_HOST_TO_LENDIAN_INT64(value) ((uint64)(value))
#define B_HOST_TO_LENDIAN_FLOAT(value) ((float)(value))
#define B_HOST_TO_LENDIAN_DOUBLE(value) ((double)(value))
#define B_HOST_TO_BENDIAN_INT16(value) __swap_int16(value)
#define B_HOST_TO_BENDIAN_INT32(value) __swap_int32(value)
#define B_HOST_TO_BENDIAN_INT64(value) __swap_int64(value)
#define B_HOST_TO_BENDIAN_FLOAT(value) __swap_float(value)
#define B_HOST_TO_BENDIAN_DOUBLE(value) __swap_double(value)
#else
#define B_HOST_TO_LENDIAN_INT16(value) __swap_int16(value)
#define B_HOST_TO_LENDIAN_INT32(value) __swap_int32(value)
#define B_HOST_TO_LENDIAN_INT64(value) __swap_int64(value)
#define B_HOST_TO_LENDIAN_FLOAT(value) __swap_float(value)
#define B_HOST_TO_LENDIAN_DOUBLE(value) __swap_double(value)
#define B_HOST_TO_BENDIAN_INT16(value) ((uint16)(value))
#define B_HOST_TO_BENDIAN_INT32(value) ((uint32)(value))
#define B_HOST_TO_BENDIAN_INT64(value) ((uint64)(value))
#define B_HOST_TO_BENDIAN_FLOAT(value) ((float)(value))
#define B_HOST_TO_BENDIAN_DOUBLE(value) ((double)(value))
#endif

// Swapping is its own inverse.
#define B_LENDIAN_TO_HOST_INT16(value) B_HOST_TO_LENDIAN_INT16(value)
#define B_LENDIAN_TO_HOST_INT32(value) B_HOST_TO_LENDIAN_INT32(value)
#define B_LENDIAN_TO_HOST_INT64(value) B_HOST_TO_LENDIAN_INT64(value)
#define B_LENDIAN_TO_HOST_FLOAT(value) B_HOST_TO_LENDIAN_FLOAT(value)
#define B_LENDIAN_TO_HOST_DOUBLE(value) B_HOST_TO_LENDIAN_DOUBLE(value)
// On a little-endian host the stored bytes 12 34 load as 0x3412, and this gives 0x1234.
#define B_BENDIAN_TO_HOST_INT16(value) B_HOST_TO_BENDIAN_INT16(value)
#define B_BENDIAN_TO_HOST_INT32(value) B_HOST_TO_BENDIAN_INT32(value)
#define B_BENDIAN_TO_HOST_INT64(value) B_HOST_TO_BENDIAN_INT64(value)
#define B_BENDIAN_TO_HOST_FLOAT(value) B_HOST_TO_BENDIAN_FLOAT(value)
#define B_BENDIAN_TO_HOST_DOUBLE(value) B_HOST_TO_BENDIAN_DOUBLE(value)

#endif
