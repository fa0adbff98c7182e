/*
 * Checks which type codes a BFlattenable accepts, then the byte order macros together with
 * swap_data() and is_type_swapped().
 */
#include <gtest/gtest.h>

#include <ByteOrder.h>
#include <Flattenable.h>
#include <TypeConstants.h>

namespace {

// Leaves AllowsTypeCode() alone, so the test reaches the inherited version.
class Pair : public BFlattenable {
public:
	bool IsFixedSize() const override { return true; }
	type_code TypeCode() const override { return 'PAIR'; }
	ssize_t FlattenedSize() const override { return 8; }
	status_t Flatten(void*, ssize_t) const override { return B_OK; }
	status_t Unflatten(type_code, const void*, ssize_t) override { return B_OK; }
};

}


TEST(FlattenableTest, AllowsItsOwnTypeCodeOnly)
{
	Pair pair;
	BFlattenable* flattenable = &pair;
	EXPECT_TRUE(flattenable->AllowsTypeCode('PAIR'));
	EXPECT_FALSE(flattenable->AllowsTypeCode(B_RAW_TYPE));
}


TEST(ByteOrderTest, ConvertsValuesAndData)
{
	EXPECT_EQ(0x3412, B_SWAP_INT16(0x1234));
	EXPECT_EQ(0x78563412u, B_SWAP_INT32(0x12345678));
	EXPECT_EQ(0x0807060504030201ull, B_SWAP_INT64(0x0102030405060708ull));
	EXPECT_EQ(1.5f, B_SWAP_FLOAT(B_SWAP_FLOAT(1.5f)));
	EXPECT_EQ(0x12345678u, B_LENDIAN_TO_HOST_INT32(B_HOST_TO_LENDIAN_INT32(0x12345678)));

	uint8 bytes[4] = { 1, 2, 3, 4 };
	// The same bytes 1, 2, 3, 4 must read as 0x04030201 in little-endian order and as 0x01020304
	// in big-endian order.
	uint32 little = B_LENDIAN_TO_HOST_INT32(*reinterpret_cast<uint32*>(bytes));
	EXPECT_EQ(0x04030201u, little);
	EXPECT_EQ(0x01020304u, B_BENDIAN_TO_HOST_INT32(*reinterpret_cast<uint32*>(bytes)));

	uint16 values[3] = { 0x0102, 0x0304, 0x0506 };
	EXPECT_EQ(B_OK, swap_data(B_UINT16_TYPE, values, sizeof(values), B_SWAP_ALWAYS));
	EXPECT_EQ(0x0201, values[0]);
	EXPECT_EQ(0x0605, values[2]);
	// The values stay as they are only on a little-endian host, where this direction swaps
	// nothing.
	EXPECT_EQ(B_OK, swap_data(B_UINT16_TYPE, values, sizeof(values), B_SWAP_HOST_TO_LENDIAN));
	EXPECT_EQ(0x0201, values[0]);
	// Strings have no byte order, so asking to swap them is an error.
	EXPECT_EQ(B_BAD_VALUE, swap_data(B_STRING_TYPE, values, sizeof(values), B_SWAP_ALWAYS));
	EXPECT_TRUE(is_type_swapped(B_RECT_TYPE));
	EXPECT_FALSE(is_type_swapped(B_STRING_TYPE));
}
