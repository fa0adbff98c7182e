/*
 * Gives C and C++ code one set of fixed-width integers, id and status types, limits, atomic
 * operations and min/max macros, built on the standard headers and the compiler's atomic builtins.
 * C code also gets bool, true and false here.
 */
#ifndef _SUPPORT_DEFS_H
#define _SUPPORT_DEFS_H

#include <stddef.h>
#include <stdint.h>
#include <sys/types.h>

#include <Errors.h>

typedef int8_t int8;
typedef uint8_t uint8;
typedef int16_t int16;
typedef uint16_t uint16;
typedef int32_t int32;
typedef uint32_t uint32;
typedef int64_t int64;
typedef uint64_t uint64;

typedef unsigned char uchar;

typedef volatile int32 vint32;
typedef volatile int64 vint64;

typedef int32 status_t;
typedef int64 bigtime_t;
typedef uint32 type_code;
typedef uint32 perform_code;

typedef int32 area_id;
typedef int32 port_id;
typedef int32 sem_id;
typedef int32 team_id;
typedef int32 thread_id;
typedef int32 image_id;

#define B_INT8_MIN INT8_MIN
#define B_INT8_MAX INT8_MAX
#define B_UINT8_MAX UINT8_MAX
#define B_INT16_MIN INT16_MIN
#define B_INT16_MAX INT16_MAX
#define B_UINT16_MAX UINT16_MAX
#define B_INT32_MIN INT32_MIN
#define B_INT32_MAX INT32_MAX
#define B_UINT32_MAX UINT32_MAX
#define B_INT64_MIN INT64_MIN
#define B_INT64_MAX INT64_MAX
#define B_UINT64_MAX UINT64_MAX

#define B_EMPTY_STRING ""

#ifndef __cplusplus
// In C this is a plain byte that keeps the low eight bits of what it is given: 0x100 is stored as
// 0, so compare such a value with 0 first.
typedef unsigned char bool;
#define false 0
#define true 1
#endif

#ifndef NULL
#define NULL 0
#endif

// Each changes *value atomically and returns what it held before.
static inline int32
atomic_add(vint32* value, int32 addValue)
{
	// With *value at 5 and addValue at -1 this returns 5 and leaves 4.
	return __atomic_fetch_add(value, addValue, __ATOMIC_SEQ_CST);
}


static inline int32
atomic_and(vint32* value, int32 andValue)
{
	return __atomic_fetch_and(value, andValue, __ATOMIC_SEQ_CST);
}


static inline int32
atomic_or(vint32* value, int32 orValue)
{
	return __atomic_fetch_or(value, orValue, __ATOMIC_SEQ_CST);
}

// The chosen argument is evaluated twice: with i at 3, min_c(i++, 10) yields 4 and leaves i at 5.
#define min_c(a, b) ((a) > (b) ? (b) : (a))
#define max_c(a, b) ((a) > (b) ? (a) : (b))

#endif
