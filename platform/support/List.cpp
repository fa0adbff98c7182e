/*
 * An ordered list of untyped pointers on top of a std::vector. The list does not own what the
 * pointers refer to: removing items, emptying the list or destroying it frees none of them. Calls
 * that take an index check it first and answer a bad one with false or null, leaving the list as
 * it was.
 */
#include <List.h>

#include <algorithm>


// The block size is just the room reserved at the start; zero or less counts as 1.
BList::BList(int32 blockSize)
	: fBlockSize(blockSize > 0 ? blockSize : 1)
{
	fItems.reserve(fBlockSize);
}


BList::BList(const BList& other)
	: fItems(other.fItems),
	  fBlockSize(other.fBlockSize)
{
}


BList::~BList()
{
}


// Takes over the items alone; fBlockSize keeps its value.
BList&
BList::operator=(const BList& other)
{
	fItems = other.fItems;
	return *this;
}


bool
BList::operator==(const BList& other) const
{
	return fItems == other.fItems;
}


bool
BList::operator!=(const BList& other) const
{
	return fItems != other.fItems;
}


bool
BList::AddItem(void* item)
{
	fItems.push_back(item);
	return true;
}


bool
BList::AddItem(void* item, int32 index)
{
	// An index equal to the count is allowed and appends.
	if (index < 0 || (size_t)index > fItems.size())
		return false;
	fItems.insert(fItems.begin() + index, item);
	return true;
}


bool
BList::AddList(const BList* list)
{
	return AddList(list, CountItems());
}


bool
BList::AddList(const BList* list, int32 index)
{
	if (list == nullptr || index < 0 || (size_t)index > fItems.size())
		return false;
	// Copied first, so that a list may be added to itself.
	std::vector<void*> items = list->fItems;
	fItems.insert(fItems.begin() + index, items.begin(), items.end());
	return true;
}


// Removes the first match; later duplicates of the pointer stay.
bool
BList::RemoveItem(void* item)
{
	auto found = std::find(fItems.begin(), fItems.end(), item);
	if (found == fItems.end())
		return false;
	fItems.erase(found);
	return true;
}


void*
BList::RemoveItem(int32 index)
{
	if (!_ValidIndex(index))
		return nullptr;
	void* item = fItems[index];
	fItems.erase(fItems.begin() + index);
	return item;
}


bool
BList::RemoveItems(int32 index, int32 count)
{
	if (!_ValidIndex(index) || count < 0)
		return false;
	// A count past the end is cut off: with 5 items, index 3 and count 10 give an end of 5, so two
	// items go.
	size_t end = std::min(fItems.size(), (size_t)index + count);
	fItems.erase(fItems.begin() + index, fItems.begin() + end);
	return true;
}


bool
BList::ReplaceItem(int32 index, void* item)
{
	if (!_ValidIndex(index))
		return false;
	fItems[index] = item;
	return true;
}


void
BList::MakeEmpty()
{
	fItems.clear();
}


// As with qsort(), compare receives the addresses of two slots, not the items themselves, and has
// to dereference once more.
void
BList::SortItems(int (*compare)(const void*, const void*))
{
	if (compare == nullptr)
		return;
	// Stable, so that equal items keep their order.
	std::stable_sort(fItems.begin(), fItems.end(),
		[compare](void* const& a, void* const& b) { return compare(&a, &b) < 0; });
}


bool
BList::SwapItems(int32 indexA, int32 indexB)
{
	if (!_ValidIndex(indexA) || !_ValidIndex(indexB))
		return false;
	std::swap(fItems[indexA], fItems[indexB]);
	return true;
}


bool
BList::MoveItem(int32 fromIndex, int32 toIndex)
{
	if (!_ValidIndex(fromIndex) || !_ValidIndex(toIndex))
		return false;
	auto from = fItems.begin() + fromIndex;
	auto to = fItems.begin() + toIndex;
	// The items between the two places shift by one. With A B C D, moving 0 to 2 gives B C A D,
	// and moving 2 to 0 gives C A B D.
	if (fromIndex < toIndex)
		std::rotate(from, from + 1, to + 1);
	else
		std::rotate(to, from, from + 1);
	return true;
}


// Null can also be a stored item, so it does not prove that the index was bad.
void*
BList::ItemAt(int32 index) const
{
	return _ValidIndex(index) ? fItems[index] : nullptr;
}


void*
BList::FirstItem() const
{
	return fItems.empty() ? nullptr : fItems.front();
}


void*
BList::LastItem() const
{
	return fItems.empty() ? nullptr : fItems.back();
}


// The list's own array, valid until the list next grows or is otherwise changed.
void*
BList::Items() const
{
	return const_cast<void**>(fItems.data());
}


bool
BList::HasItem(void* item) const
{
	return IndexOf(item) >= 0;
}


bool
BList::HasItem(const void* item) const
{
	return IndexOf(item) >= 0;
}


int32
BList::IndexOf(void* item) const
{
	return IndexOf(static_cast<const void*>(item));
}


int32
BList::IndexOf(const void* item) const
{
	auto found = std::find(fItems.begin(), fItems.end(), item);
	return found != fItems.end() ? (int32)(found - fItems.begin()) : -1;
}


void
BList::DoForEach(bool (*function)(void* item))
{
	if (function == nullptr)
		return;
	// Size and item are read anew on each pass, so function may change the list; if it removes the
	// current item, the next one moves into its place and is passed over. Returning true ends the
	// walk.
	for (size_t i = 0; i < fItems.size(); i++) {
		if (function(fItems[i]))
			break;
	}
}


void
BList::DoForEach(bool (*function)(void* item, void* argument), void* argument)
{
	if (function == nullptr)
		return;
	for (size_t i = 0; i < fItems.size(); i++) {
		if (function(fItems[i], argument))
			break;
	}
}
