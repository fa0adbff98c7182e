#ifndef VIX2_TESTS_PRIVATE_RUNTIME_FOLDER_H
#define VIX2_TESTS_PRIVATE_RUNTIME_FOLDER_H

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

// A runtime folder of the test's own, which this process and the programs it
// starts use from now on, so that tests running at the same time never meet
// each other's applications. It goes with everything in it.
class PrivateRuntimeFolder {
public:
	PrivateRuntimeFolder()
	{
		char base[] = "/tmp/vix2-test-XXXXXX";
		if (mkdtemp(base) == nullptr)
			return;
		fBase = base;
		setenv("XDG_RUNTIME_DIR", base, 1);
	}

	~PrivateRuntimeFolder()
	{
		std::error_code ignored;
		if (!fBase.empty())
			std::filesystem::remove_all(fBase, ignored);
	}

	bool IsValid() const { return !fBase.empty(); }
	// $XDG_RUNTIME_DIR, and the folder the applications use inside it.
	const std::string& Base() const { return fBase; }
	std::string Folder() const { return fBase + "/vix2"; }

	bool HasFile(const std::string& name) const
	{
		struct stat info;
		return lstat((Folder() + "/" + name).c_str(), &info) == 0;
	}

	PrivateRuntimeFolder(const PrivateRuntimeFolder&) = delete;
	PrivateRuntimeFolder& operator=(const PrivateRuntimeFolder&) = delete;

private:
	std::string fBase;
};

#endif
