#ifndef VIX2_TESTS_PRIVATE_RUNTIME_FOLDER_H
#define VIX2_TESTS_PRIVATE_RUNTIME_FOLDER_H

#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/un.h>
#include <unistd.h>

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

	// A raw connection to the socket of the program with that process id,
	// or -1.
	int Connect(pid_t program) const
	{
		int connection = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
		struct sockaddr_un address = {};
		address.sun_family = AF_UNIX;
		std::string path = Folder() + "/" + std::to_string(program) + ".sock";
		strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
		if (connect(connection, reinterpret_cast<struct sockaddr*>(&address), sizeof(address))
			!= 0) {
			close(connection);
			return -1;
		}
		return connection;
	}

	PrivateRuntimeFolder(const PrivateRuntimeFolder&) = delete;
	PrivateRuntimeFolder& operator=(const PrivateRuntimeFolder&) = delete;

private:
	std::string fBase;
};

#endif
