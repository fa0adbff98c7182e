#ifndef VIX2_KERNEL_OBJECT_TABLE_H
#define VIX2_KERNEL_OBJECT_TABLE_H

#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>

#include <SupportDefs.h>

namespace BPrivate {

// A process-wide table of kernel objects by id. Ids grow monotonically and
// are never handed out again while an object holds them; callers keep a
// reference to an object while they wait on it, so that removing it from the
// table never frees it under a waiter.
template <typename Object> class ObjectTable {
public:
	typedef std::shared_ptr<Object> Reference;

	// Makes an object with make(id) under a fresh id and enters it; returns
	// null when every id is taken or make() returned null.
	template <typename Factory> Reference Add(Factory make)
	{
		std::unique_lock lock(fLock);
		for (int32 attempt = 0; attempt < 64; attempt++) {
			int32 id = fNextId;
			fNextId = fNextId == B_INT32_MAX ? 1 : fNextId + 1;
			if (fObjects.count(id) != 0)
				continue;
			Reference object = make(id);
			if (object != nullptr)
				fObjects.emplace(id, object);
			return object;
		}
		return Reference();
	}

	Reference Get(int32 id) const
	{
		std::shared_lock lock(fLock);
		auto found = fObjects.find(id);
		return found != fObjects.end() ? found->second : Reference();
	}

	Reference Remove(int32 id)
	{
		std::unique_lock lock(fLock);
		auto found = fObjects.find(id);
		if (found == fObjects.end())
			return Reference();
		Reference object = std::move(found->second);
		fObjects.erase(found);
		return object;
	}

	// Calls visitor(id, object) in the order of the ids until it returns
	// false, with the table locked for reading.
	template <typename Visitor> void ForEach(Visitor visitor) const
	{
		std::shared_lock lock(fLock);
		for (const auto& [id, object] : fObjects) {
			if (!visitor(id, object))
				break;
		}
	}

	size_t Count() const
	{
		std::shared_lock lock(fLock);
		return fObjects.size();
	}

	// The first object after id (in id order), for cookie-style walks.
	Reference Next(int32 afterId, int32* _id) const
	{
		std::shared_lock lock(fLock);
		auto found = fObjects.upper_bound(afterId);
		if (found == fObjects.end())
			return Reference();
		*_id = found->first;
		return found->second;
	}

private:
	mutable std::shared_mutex fLock;
	std::map<int32, Reference> fObjects;
	int32 fNextId = 1;
};

}

#endif
