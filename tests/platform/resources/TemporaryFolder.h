#ifndef _TEMPORARY_FOLDER_H
#define _TEMPORARY_FOLDER_H

#include <string>
#include <vector>

#include <SupportDefs.h>

// A folder of its own for one test, removed with everything in it.
class TemporaryFolder {
public:
	TemporaryFolder();
	~TemporaryFolder();

	const std::string& Path() const { return fPath; }
	std::string Write(const char* name, const void* data, size_t size) const;
	std::string Write(const char* name, const std::string& text) const;
	std::string Write(const char* name, const std::vector<uint8>& bytes) const;

	static std::vector<uint8> ReadFile(const std::string& path);

private:
	std::string fPath;
};

#endif
