#ifndef VIX2_KERNEL_AREA_H
#define VIX2_KERNEL_AREA_H

#include <atomic>
#include <memory>

#include <OS.h>

namespace BPrivate {

// The memory behind an area and all its clones: a memory file, so that each
// clone maps the same pages again.
class AreaMemory {
public:
	explicit AreaMemory(int fd)
		: fFile(fd)
	{
	}
	~AreaMemory();

	int File() const { return fFile; }

	AreaMemory(const AreaMemory&) = delete;
	AreaMemory& operator=(const AreaMemory&) = delete;

private:
	int fFile;
};


// One mapping of an area's memory into the address space.
class Area {
public:
	Area(area_id id, const char* name, std::shared_ptr<AreaMemory> memory, void* address,
		size_t size, uint32 lock, uint32 protection, bool guarded);
	~Area();

	area_id Id() const { return fId; }
	bool HasName(const char* name) const;
	uint8* Address() const { return fAddress; }
	size_t Size() const { return fSize.load(); }
	uint32 Lock() const { return fLock; }
	bool IsGuarded() const { return fGuarded; }
	const std::shared_ptr<AreaMemory>& Memory() const { return fMemory; }

	void GetInfo(area_info* info) const;
	// Grows or shrinks this mapping in place to size bytes; false when the
	// addresses after it are taken.
	bool Remap(size_t size);

	Area(const Area&) = delete;
	Area& operator=(const Area&) = delete;

private:
	const area_id fId;
	char fName[B_OS_NAME_LENGTH];
	std::shared_ptr<AreaMemory> fMemory;
	uint8* fAddress;
	std::atomic<size_t> fSize;
	uint32 fLock;
	uint32 fProtection;
	bool fGuarded;
};

}

#endif
