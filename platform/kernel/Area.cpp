/*
 * Implements memory areas as shared mappings of anonymous memory files, so that a clone is a
 * second mapping of the same file. Creation makes the file, maps it, and enters a
 * reference-counted Area in two tables, one by id and one by start address. Deletion takes the
 * Area out of both, and its destructor unmaps the pages once the last reference is gone. Resizing
 * changes the file and the mappings that share it together. Resizing and cloning exclude each
 * other through one lock, taken before the tables are consulted.
 */
#include "Area.h"

#include <fcntl.h>
#include <stdint.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <vector>

#include "AreaPrivate.h"
#include "KernelCensus.h"
#include "ObjectTable.h"
#include "Thread.h"

namespace BPrivate {

namespace {

// Mappings live, those of deleted areas that a hold keeps included.
std::atomic<int32> gLiveMappings(0);

// The areas by id, and by start address for area_for().
struct AreaTables {
	ObjectTable<Area> byId;
	std::shared_mutex addressLock;
	// Keyed by the first usable byte, so for a guarded area the page after the front guard. The
	// references here count too: an area stays mapped until it has left both tables.
	std::map<uintptr_t, std::shared_ptr<Area>> byAddress;
	// Held while an area's size changes, and by clone_area(), which maps
	// the source's size.
	std::mutex resizeLock;
};


// The tables are allocated once and never destroyed, so calls made while static objects are torn
// down still find them.
AreaTables&
Areas()
{
	static AreaTables* sTables = new AreaTables;
	return *sTables;
}


int
ProtectionFor(uint32 protection)
{
	int result = PROT_NONE;
	if ((protection & B_READ_AREA) != 0)
		result |= PROT_READ;
	// Write access brings read access with it: B_WRITE_AREA alone gives PROT_READ | PROT_WRITE.
	// Bits other than these two have no effect on the mapping.
	if ((protection & B_WRITE_AREA) != 0)
		result |= PROT_READ | PROT_WRITE;
	return result;
}


// Maps size bytes of memory at the place that addressSpec asks for; a
// guarded mapping sits between two inaccessible pages.
status_t
MapMemory(const AreaMemory& memory, size_t size, uint32 addressSpec, void* wanted, uint32 lock,
	uint32 protection, bool guarded, uint8** _address)
{
	int flags = MAP_SHARED;
	void* hint = nullptr;
	switch (addressSpec) {
		case B_ANY_ADDRESS:
		case B_ANY_KERNEL_ADDRESS:
			break;
		case B_BASE_ADDRESS:
			// Just a hint: the kernel may choose another place, which is why callers take the
			// address from _address.
			hint = wanted;
			break;
		case B_EXACT_ADDRESS:
		case B_CLONE_ADDRESS:
			// A guarded mapping cannot be placed exactly, so cloning a guarded area to an exact
			// address fails here too.
			if (guarded || ((uintptr_t)wanted % B_PAGE_SIZE) != 0)
				return B_BAD_VALUE;
			hint = wanted;
			// Fails when something is already mapped there, where plain MAP_FIXED would silently
			// replace it.
			flags |= MAP_FIXED_NOREPLACE;
			break;
		default:
			return B_BAD_VALUE;
	}
	if (lock == B_FULL_LOCK || lock == B_CONTIGUOUS)
		flags |= MAP_POPULATE;

	if (!guarded) {
		void* address = mmap(hint, size, ProtectionFor(protection), flags, memory.File(), 0);
		if (address == MAP_FAILED)
			return (flags & MAP_FIXED_NOREPLACE) != 0 ? B_BAD_VALUE : B_NO_MEMORY;
		if ((flags & MAP_FIXED_NOREPLACE) != 0 && address != wanted) {
			// A kernel that does not know the flag took it as a hint.
			munmap(address, size);
			return B_BAD_VALUE;
		}
		*_address = static_cast<uint8*>(address);
		return B_OK;
	}

	// Reserve the whole span inaccessible, then put the memory over its
	// inner pages.
	void* span = mmap(hint, size + 2 * B_PAGE_SIZE, PROT_NONE,
		MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
	if (span == MAP_FAILED)
		return B_NO_MEMORY;
	uint8* inner = static_cast<uint8*>(span) + B_PAGE_SIZE;
	// MAP_FIXED is right here because it replaces pages of the span just reserved, leaving one
	// inaccessible page on either side.
	void* address
		= mmap(inner, size, ProtectionFor(protection), flags | MAP_FIXED, memory.File(), 0);
	if (address == MAP_FAILED) {
		munmap(span, size + 2 * B_PAGE_SIZE);
		return B_NO_MEMORY;
	}
	*_address = inner;
	return B_OK;
}


area_id
AddArea(const char* name, const std::shared_ptr<AreaMemory>& memory, uint8* address, size_t size,
	uint32 lock, uint32 protection, bool guarded)
{
	AreaTables& tables = Areas();
	std::shared_ptr<Area> area = tables.byId.Add([&](area_id id) {
		return std::make_shared<Area>(id, name, memory, address, size, lock, protection, guarded);
	});
	// No Area exists to own the mapping yet, so it is unmapped by hand, guard pages included.
	// Callers must not unmap it again after a failure.
	if (area == nullptr) {
		munmap(guarded ? address - B_PAGE_SIZE : address, guarded ? size + 2 * B_PAGE_SIZE : size);
		return B_NO_MEMORY;
	}
	std::unique_lock addressLock(tables.addressLock);
	tables.byAddress.emplace((uintptr_t)address, area);
	return area->Id();
}


area_id
NewArea(const char* name, void** address, uint32 addressSpec, size_t size, uint32 lock,
	uint32 protection, bool guarded)
{
	// The upper bound leaves room for the two guard pages and keeps the size within the signed
	// range that ftruncate() takes.
	if (address == nullptr || size == 0 || size > (size_t)B_INT64_MAX - 2 * B_PAGE_SIZE)
		return B_BAD_VALUE;
	if (name == nullptr)
		name = "unnamed area";

	int fd = memfd_create(name, MFD_CLOEXEC);
	if (fd < 0)
		return B_NO_MEMORY;
	// Owns the descriptor from here on, so the early returns below close it.
	auto memory = std::make_shared<AreaMemory>(fd);
	// A new memory file is empty. Extending it gives zero-filled pages, and touching a mapping
	// beyond the file's end would raise SIGBUS.
	if (ftruncate(fd, size) != 0)
		return B_NO_MEMORY;

	uint8* mapped;
	status_t status
		= MapMemory(*memory, size, addressSpec, *address, lock, protection, guarded, &mapped);
	if (status != B_OK)
		return status;
	area_id id = AddArea(name, memory, mapped, size, lock, protection, guarded);
	if (id >= 0)
		*address = mapped;
	return id;
}

}


AreaMemory::~AreaMemory()
{
	close(fFile);
}


Area::Area(area_id id, const char* name, std::shared_ptr<AreaMemory> memory, void* address,
	size_t size, uint32 lock, uint32 protection, bool guarded)
	: fId(id),
	  fMemory(std::move(memory)),
	  fAddress(static_cast<uint8*>(address)),
	  fSize(size),
	  fLock(lock),
	  fProtection(protection),
	  fGuarded(guarded)
{
	CopyObjectName(fName, name, "unnamed area");
	gLiveMappings++;
}


// Runs on whichever thread drops the last reference. The memory file is released after this body,
// and is closed if no clone still shares it.
Area::~Area()
{
	if (fGuarded)
		munmap(fAddress - B_PAGE_SIZE, fSize + 2 * B_PAGE_SIZE);
	else
		munmap(fAddress, fSize);
	gLiveMappings--;
}


bool
Area::HasName(const char* name) const
{
	return strcmp(fName, name) == 0;
}


void
Area::GetInfo(area_info* info) const
{
	memset(info, 0, sizeof(*info));
	info->area = fId;
	memcpy(info->name, fName, sizeof(info->name));
	// Read once, so that size and ram_size agree even if a resize runs meanwhile. ram_size is
	// capped: an area of 5 GiB reports 4294967295 there.
	size_t size = fSize.load();
	info->size = size;
	info->lock = fLock;
	info->protection = fProtection;
	info->team = getpid();
	info->ram_size = size > B_UINT32_MAX ? B_UINT32_MAX : (uint32)size;
	info->address = fAddress;
}


bool
Area::Remap(size_t size)
{
	if (size == fSize.load())
		return true;
	// Without MREMAP_MAYMOVE: the area keeps its address or fails.
	if (mremap(fAddress, fSize.load(), size, 0) == MAP_FAILED)
		return false;
	fSize = size;
	return true;
}


// Every mapping of memory (an area and its clones) to size bytes, or none
// of them.
status_t
ResizeMemory(const std::shared_ptr<AreaMemory>& memory, size_t oldSize, size_t size)
{
	AreaTables& tables = Areas();
	std::vector<std::shared_ptr<Area>> mappings;
	tables.byId.ForEach([&](area_id, const std::shared_ptr<Area>& area) {
		// Clones share one AreaMemory object, so comparing the pointers finds them. The collected
		// references keep these areas mapped even if they are deleted during the resize.
		if (area->Memory() == memory)
			mappings.push_back(area);
		return true;
	});

	// Keeps area_for() out while sizes are changing. The caller must already hold resizeLock, so
	// that no clone of the old size is added after the collection.
	std::unique_lock addressLock(tables.addressLock);
	// The memory grows before the mappings and shrinks after them: no
	// mapping ever reaches past its end.
	if (size > oldSize && ftruncate(memory->File(), size) != 0)
		return B_NO_MEMORY;
	for (size_t i = 0; i < mappings.size(); i++) {
		if (mappings[i]->Remap(size))
			continue;
		// The mapping that failed kept its size, so just those before it are set back. If the
		// third of three fails, i is 2 and mappings 0 and 1 return to oldSize.
		for (size_t k = 0; k < i; k++)
			mappings[k]->Remap(oldSize);
		if (size > oldSize && ftruncate(memory->File(), oldSize) != 0)
			return B_ERROR;
		return B_NO_MEMORY;
	}
	if (size < oldSize && ftruncate(memory->File(), size) != 0)
		return B_ERROR;
	return B_OK;
}

}

using BPrivate::Area;
using BPrivate::Areas;
using BPrivate::AreaTables;


namespace {

std::atomic<bool> gRefusingAreas(false);

}


void
BPrivate::refuse_areas_for_testing(bool refuse)
{
	gRefusingAreas = refuse;
}


area_id
create_area(const char* name, void** startAddress, uint32 addressSpec, size_t size, uint32 lock,
	uint32 protection)
{
	// A size of 0 passes this test and is turned down in NewArea().
	if (size % B_PAGE_SIZE != 0 || addressSpec == B_CLONE_ADDRESS)
		return B_BAD_VALUE;
	if (gRefusingAreas)
		return B_NO_MEMORY;
	return BPrivate::NewArea(name, startAddress, addressSpec, size, lock, protection, false);
}


area_id
create_guarded_area(const char* name, void** address, size_t size)
{
	if (address == nullptr)
		return B_BAD_VALUE;
	// Rounds up to whole pages: with 4096-byte pages, 5000 becomes 8192, while 0 stays 0 and is
	// rejected by NewArea().
	size = (size + B_PAGE_SIZE - 1) / B_PAGE_SIZE * B_PAGE_SIZE;
	*address = nullptr;
	return BPrivate::NewArea(
		name, address, B_ANY_ADDRESS, size, B_NO_LOCK, B_READ_AREA | B_WRITE_AREA, true);
}


area_id
clone_area(
	const char* name, void** destAddress, uint32 addressSpec, uint32 protection, area_id sourceId)
{
	if (destAddress == nullptr)
		return B_BAD_VALUE;
	if (gRefusingAreas)
		return B_NO_MEMORY;
	// Held until the clone is in the tables, so a resize either finishes before the source's size
	// is read or finds the clone among the mappings.
	std::lock_guard resizeLock(Areas().resizeLock);
	std::shared_ptr<Area> source = Areas().byId.Get(sourceId);
	if (source == nullptr)
		return B_BAD_VALUE;
	if (name == nullptr)
		name = "unnamed area";

	void* wanted = addressSpec == B_CLONE_ADDRESS ? source->Address() : *destAddress;
	uint8* mapped;
	status_t status = BPrivate::MapMemory(*source->Memory(), source->Size(), addressSpec, wanted,
		source->Lock(), protection, source->IsGuarded(), &mapped);
	if (status != B_OK)
		return status;
	area_id id = BPrivate::AddArea(name, source->Memory(), mapped, source->Size(), source->Lock(),
		protection, source->IsGuarded());
	if (id >= 0)
		*destAddress = mapped;
	return id;
}


area_id
find_area(const char* name)
{
	if (name == nullptr)
		return B_BAD_VALUE;
	// Names need not be unique. The walk goes in id order, so the lowest matching id wins.
	area_id found = B_NAME_NOT_FOUND;
	Areas().byId.ForEach([&](area_id id, const std::shared_ptr<Area>& area) {
		if (!area->HasName(name))
			return true;
		found = id;
		return false;
	});
	return found;
}


area_id
area_for(void* address)
{
	AreaTables& tables = Areas();
	std::shared_lock lock(tables.addressLock);
	// Finds the first area starting after address, so the one before it is the sole candidate. For
	// an area at 0x10000 of size 0x2000, 0x11fff has offset 0x1fff and matches, while 0x12000 does
	// not. Guard pages belong to no area.
	auto found = tables.byAddress.upper_bound((uintptr_t)address);
	if (found == tables.byAddress.begin())
		return B_ERROR;
	--found;
	const Area& area = *found->second;
	if ((uintptr_t)address - found->first >= area.Size())
		return B_ERROR;
	return area.Id();
}


status_t
delete_area(area_id id)
{
	AreaTables& tables = Areas();
	std::shared_ptr<Area> area = tables.byId.Remove(id);
	if (area == nullptr)
		return B_BAD_VALUE;
	// The local reference keeps the pages mapped until the address entry is gone, so a new area
	// cannot get the same address while the old key is there. The lock is released before that
	// reference, so any unmapping happens outside it.
	std::unique_lock lock(tables.addressLock);
	tables.byAddress.erase((uintptr_t)area->Address());
	// The pages go when the last reference does.
	return B_OK;
}


status_t
resize_area(area_id id, size_t newSize)
{
	if (newSize == 0 || newSize % B_PAGE_SIZE != 0)
		return B_BAD_VALUE;
	std::lock_guard resizeLock(Areas().resizeLock);
	std::shared_ptr<Area> area = Areas().byId.Get(id);
	if (area == nullptr)
		return B_BAD_VALUE;
	// The platform's guarded areas keep their guard pages where they are.
	if (area->IsGuarded())
		return B_NOT_ALLOWED;
	// Resizing a clone or its source has the same effect: all areas on this memory that are in the
	// table change size.
	return BPrivate::ResizeMemory(area->Memory(), area->Size(), newSize);
}


status_t
get_area_info(area_id id, area_info* info)
{
	if (info == nullptr)
		return B_BAD_VALUE;
	std::shared_ptr<Area> area = Areas().byId.Get(id);
	if (area == nullptr)
		return B_BAD_VALUE;
	area->GetInfo(info);
	return B_OK;
}


std::shared_ptr<const void>
hold_area(area_id id, area_info* info)
{
	if (info == nullptr)
		return nullptr;
	// The mapping goes with the last reference to it, the table's included.
	std::shared_ptr<Area> area = Areas().byId.Get(id);
	if (area == nullptr)
		return nullptr;
	area->GetInfo(info);
	// The returned pointer shares the Area's reference count, so dropping it can be what runs the
	// destructor and unmaps the pages.
	return area;
}


int
dup_area_memory(area_id id)
{
	std::shared_ptr<Area> area = Areas().byId.Get(id);
	if (area == nullptr)
		return B_BAD_VALUE;
	// The reference held in area keeps the original descriptor open during the call. The duplicate
	// refers to the same memory and stays valid after the area is deleted.
	int file = fcntl(area->Memory()->File(), F_DUPFD_CLOEXEC, 0);
	return file >= 0 ? file : B_NO_MEMORY;
}


int32
BPrivate::count_live_areas()
{
	return Areas().byId.Count();
}


int32
BPrivate::count_live_area_mappings()
{
	return BPrivate::gLiveMappings;
}
