/*
 * Creates a uniquely named folder under the test temp directory, writes files into it and deletes
 * the whole tree on destruction. The text and byte overloads of Write go through the raw one,
 * which truncates an existing file and returns the full path.
 */
#include "TemporaryFolder.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>


TemporaryFolder::TemporaryFolder()
{
	std::string pattern = testing::TempDir() + "vix2-resources-XXXXXX";
	// mkdtemp replaces the six X's in place, so it needs the string's own buffer, and pattern
	// holds the real name afterwards.
	if (mkdtemp(pattern.data()) == nullptr)
		ADD_FAILURE() << "cannot create a folder from " << pattern;
	fPath = pattern;
}


TemporaryFolder::~TemporaryFolder()
{
	std::error_code ignored;
	// The error_code overload does not throw on a failed removal, which matters in a destructor.
	std::filesystem::remove_all(fPath, ignored);
}


std::string
TemporaryFolder::Write(const char* name, const void* data, size_t size) const
{
	std::string path = fPath + "/" + name;
	std::ofstream stream(path, std::ios::binary | std::ios::trunc);
	stream.write((const char*)data, size);
	EXPECT_TRUE(stream.good()) << "cannot write " << path;
	return path;
}


std::string
TemporaryFolder::Write(const char* name, const std::string& text) const
{
	return Write(name, text.data(), text.size());
}


std::string
TemporaryFolder::Write(const char* name, const std::vector<uint8>& bytes) const
{
	return Write(name, bytes.data(), bytes.size());
}


std::vector<uint8>
TemporaryFolder::ReadFile(const std::string& path)
{
	// A file that cannot be opened gives an empty vector, not a failure.
	std::ifstream stream(path, std::ios::binary);
	return std::vector<uint8>(
		std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}
