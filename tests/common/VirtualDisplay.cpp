#include "VirtualDisplay.h"

#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>


VirtualDisplay::VirtualDisplay()
	: fPid(-1)
{
}


VirtualDisplay::~VirtualDisplay()
{
	if (fPid > 0) {
		kill(fPid, SIGTERM);
		int status;
		waitpid(fPid, &status, 0);
	}
}


std::string
VirtualDisplay::FindServer()
{
	return FindProgram("Xvfb");
}


std::string
VirtualDisplay::FindProgram(const char* name)
{
	const char* path = getenv("PATH");
	std::string paths = path != nullptr ? path : "/usr/bin:/bin";
	size_t start = 0;
	while (start <= paths.size()) {
		size_t end = paths.find(':', start);
		if (end == std::string::npos)
			end = paths.size();
		std::string candidate = paths.substr(start, end - start) + "/" + name;
		if (access(candidate.c_str(), X_OK) == 0)
			return candidate;
		start = end + 1;
	}
	return "";
}


std::string
VirtualDisplay::Start(const std::string& server)
{
	int ready[2];
	if (pipe(ready) != 0)
		return "";
	// Everything the child needs is made before the fork: in a process
	// with threads, the child may only exec.
	std::string fd = std::to_string(ready[1]);
	const char* arguments[] = { "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24",
		"-nolisten", "tcp", nullptr };
	fPid = fork();
	if (fPid == 0) {
		// A test that dies takes its server along.
		prctl(PR_SET_PDEATHSIG, SIGKILL);
		close(ready[0]);
		execv(server.c_str(), const_cast<char* const*>(arguments));
		_exit(127);
	}
	close(ready[1]);
	// Xvfb writes the number once it takes connections; a server that
	// never starts is given up on.
	std::string number;
	char byte;
	struct pollfd poller = { ready[0], POLLIN, 0 };
	while (poll(&poller, 1, 20000) == 1 && read(ready[0], &byte, 1) == 1 && byte != '\n')
		number += byte;
	close(ready[0]);
	return number.empty() ? "" : ":" + number;
}


void
VirtualDisplay::Kill()
{
	if (fPid <= 0)
		return;
	kill(fPid, SIGKILL);
	int status;
	waitpid(fPid, &status, 0);
	fPid = -1;
}


void
VirtualDisplay::Pause()
{
	if (fPid > 0)
		kill(fPid, SIGSTOP);
}


void
VirtualDisplay::Resume()
{
	if (fPid > 0)
		kill(fPid, SIGCONT);
}
