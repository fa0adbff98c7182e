#ifndef _RESOURCES_H
#define _RESOURCES_H

#include <SupportDefs.h>

class BFile;

namespace BPrivate {
class ResourceTable;
}

// The resources attached to an executable, read once when the object is set
// to a file and kept in memory; the file may be closed afterwards. A set
// object only reads, so several threads may look resources up at once.
class BResources {
public:
	BResources();
	explicit BResources(BFile* file);
	explicit BResources(const char* path);
	virtual ~BResources();

	BResources(const BResources&) = delete;
	BResources& operator=(const BResources&) = delete;

	// B_NOT_AN_EXECUTABLE for a file that is no executable, B_NAME_NOT_FOUND
	// for one without resources, B_BAD_DATA for corrupt ones.
	status_t SetTo(BFile* file);
	status_t SetTo(const char* path);
	void Unset();
	status_t InitCheck() const;

	// The data belongs to this object and lives until it is set again.
	const void* LoadResource(type_code type, int32 id, size_t* outSize) const;
	const void* LoadResource(type_code type, const char* name, size_t* outSize) const;

	// A copy of the data in memory from malloc(), which the caller frees.
	void* FindResource(type_code type, int32 id, size_t* outSize) const;
	void* FindResource(type_code type, const char* name, size_t* outSize) const;

	// Copies at most length bytes from offset into the resource; fewer when
	// the resource ends first.
	status_t ReadResource(type_code type, int32 id, void* data, off_t offset, size_t length) const;

	bool HasResource(type_code type, int32 id) const;
	bool HasResource(type_code type, const char* name) const;

	// Every out pointer may be null. Names belong to this object; a resource
	// without a name reports an empty one.
	bool GetResourceInfo(int32 index, type_code* typeFound, int32* idFound, const char** nameFound,
		size_t* sizeFound) const;
	bool GetResourceInfo(type_code type, int32 index, int32* idFound, const char** nameFound,
		size_t* sizeFound) const;
	bool GetResourceInfo(type_code type, int32 id, const char** nameFound, size_t* sizeFound) const;
	bool GetResourceInfo(type_code type, const char* name, int32* idFound, size_t* sizeFound) const;
	bool GetResourceInfo(const void* resource, type_code* typeFound, int32* idFound,
		size_t* sizeFound, const char** nameFound) const;

private:
	BPrivate::ResourceTable* fTable;
	status_t fInitStatus;
};

#endif
