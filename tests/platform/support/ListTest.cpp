/*
 * Checks BList's editing, lookup, sorting and visiting. Small integers stand in for item pointers,
 * so the tests never dereference an item. ListOf() builds a list from numbers and Contents() turns
 * it back into a vector, which lets a whole list be compared and printed at once.
 */
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include <List.h>

namespace {

// Items are small integers cast to pointers, so that lists print as numbers.
void*
Item(intptr_t value)
{
	return reinterpret_cast<void*>(value);
}


std::vector<intptr_t>
Contents(const BList& list)
{
	// Reading through CountItems() and ItemAt() makes a comparison cover both the count and the
	// order.
	std::vector<intptr_t> result;
	for (int32 i = 0; i < list.CountItems(); i++)
		result.push_back(reinterpret_cast<intptr_t>(list.ItemAt(i)));
	return result;
}


BList
ListOf(std::initializer_list<intptr_t> values)
{
	BList list;
	for (intptr_t value : values)
		list.AddItem(Item(value));
	return list;
}


int
CompareValues(const void* a, const void* b)
{
	// The sort passes pointers to the list's slots, not the items themselves, hence one
	// dereference. Comparing instead of subtracting avoids overflow.
	intptr_t first = *reinterpret_cast<const intptr_t*>(a);
	intptr_t second = *reinterpret_cast<const intptr_t*>(b);
	return first < second ? -1 : (first > second ? 1 : 0);
}

}


TEST(ListTest, EditsAtIndices)
{
	typedef std::vector<intptr_t> Values;
	struct Case {
		const char* name;
		// Calls that return an item are turned into a bool by the case's own comparison.
		std::function<bool(BList&)> edit;
		bool result;
		Values expected;
	};
	// Index 3, the count, is valid for adding but not for removing, replacing or swapping.
	// RemoveItems(1, 5) is cut to the two items there are. MoveItem(0, 2) names the final index,
	// so 1 ends up last. The (int32) casts pick the overload that takes an index over the one that
	// takes an item pointer.
	const Case cases[] = {
		{ "add at end", [](BList& l) { return l.AddItem(Item(4)); }, true, { 1, 2, 3, 4 } },
		{ "add at start", [](BList& l) { return l.AddItem(Item(0), 0); }, true, { 0, 1, 2, 3 } },
		{ "add at count", [](BList& l) { return l.AddItem(Item(4), 3); }, true, { 1, 2, 3, 4 } },
		{ "add past count", [](BList& l) { return l.AddItem(Item(9), 4); }, false, { 1, 2, 3 } },
		{ "add at negative", [](BList& l) { return l.AddItem(Item(9), -1); }, false, { 1, 2, 3 } },
		{ "add list",
			[](BList& l) {
				// This list is gone when the lambda returns, so the edited list must hold the item
				// pointers itself.
				BList other = ListOf({ 7, 8 });
				return l.AddList(&other, 1);
			},
			true, { 1, 7, 8, 2, 3 } },
		{ "add itself", [](BList& l) { return l.AddList(&l); }, true, { 1, 2, 3, 1, 2, 3 } },
		{ "remove item", [](BList& l) { return l.RemoveItem(Item(2)); }, true, { 1, 3 } },
		{ "remove missing item", [](BList& l) { return l.RemoveItem(Item(5)); }, false,
			{ 1, 2, 3 } },
		{ "remove index", [](BList& l) { return l.RemoveItem((int32)0) == Item(1); }, true,
			{ 2, 3 } },
		{ "remove bad index", [](BList& l) { return l.RemoveItem((int32)3) != nullptr; }, false,
			{ 1, 2, 3 } },
		{ "remove items", [](BList& l) { return l.RemoveItems(1, 5); }, true, { 1 } },
		{ "remove items at bad index", [](BList& l) { return l.RemoveItems(3, 1); }, false,
			{ 1, 2, 3 } },
		{ "replace", [](BList& l) { return l.ReplaceItem(1, Item(9)); }, true, { 1, 9, 3 } },
		{ "replace bad index", [](BList& l) { return l.ReplaceItem(3, Item(9)); }, false,
			{ 1, 2, 3 } },
		{ "swap", [](BList& l) { return l.SwapItems(0, 2); }, true, { 3, 2, 1 } },
		{ "swap bad index", [](BList& l) { return l.SwapItems(0, 3); }, false, { 1, 2, 3 } },
		{ "move forward", [](BList& l) { return l.MoveItem(0, 2); }, true, { 2, 3, 1 } },
		{ "move back", [](BList& l) { return l.MoveItem(2, 0); }, true, { 3, 1, 2 } },
		{ "move bad index", [](BList& l) { return l.MoveItem(-1, 0); }, false, { 1, 2, 3 } },
		{ "make empty",
			[](BList& l) {
				l.MakeEmpty();
				return l.IsEmpty();
			},
			true, {} },
	};
	for (const Case& testCase : cases) {
		SCOPED_TRACE(testCase.name);
		// A fresh list for each case keeps the cases independent, and a refused edit must leave 1,
		// 2, 3.
		BList list = ListOf({ 1, 2, 3 });
		EXPECT_EQ(testCase.result, testCase.edit(list));
		EXPECT_EQ(testCase.expected, Contents(list));
	}
}


TEST(ListTest, LooksUpItems)
{
	BList empty;
	EXPECT_TRUE(empty.IsEmpty());
	EXPECT_EQ(nullptr, empty.FirstItem());
	EXPECT_EQ(nullptr, empty.LastItem());
	EXPECT_EQ(nullptr, empty.ItemAt(0));

	BList list = ListOf({ 5, 6, 7 });
	EXPECT_EQ(3, list.CountItems());
	EXPECT_EQ(Item(5), list.FirstItem());
	EXPECT_EQ(Item(7), list.LastItem());
	EXPECT_EQ(Item(6), list.ItemAtFast(1));
	EXPECT_EQ(nullptr, list.ItemAt(3));
	EXPECT_EQ(nullptr, list.ItemAt(-1));
	EXPECT_EQ(2, list.IndexOf(Item(7)));
	EXPECT_EQ(-1, list.IndexOf(Item(8)));
	EXPECT_TRUE(list.HasItem(Item(5)));
	EXPECT_FALSE(list.HasItem(Item(8)));
	EXPECT_EQ(Item(6), static_cast<void**>(list.Items())[1]);

	BList copy(list);
	EXPECT_TRUE(copy == list);
	// Changing the copy must not reach the original, or the two would still be equal.
	copy.AddItem(Item(1));
	EXPECT_TRUE(copy != list);
}


TEST(ListTest, SortsAndVisits)
{
	BList list = ListOf({ 3, 1, 2, 1 });
	list.SortItems(CompareValues);
	EXPECT_EQ((std::vector<intptr_t> { 1, 1, 2, 3 }), Contents(list));

	intptr_t sum = 0;
	// The sorted list is 1, 1, 2, 3 and returning true ends the visit, so the sum is 1 + 1 + 2 = 4
	// and 3 is not reached.
	list.DoForEach(
		[](void* item, void* argument) {
			*static_cast<intptr_t*>(argument) += reinterpret_cast<intptr_t>(item);
			// Stops at the first 2.
			return reinterpret_cast<intptr_t>(item) == 2;
		},
		&sum);
	EXPECT_EQ(4, sum);
}
