/*
 * Runs the program as a forked child and judges it from outside, through its error file, its /proc
 * entries and its exit status. Start must succeed before the waits mean anything. Each wait polls
 * one condition until it holds or its time is up, and fPid, positive only while there is a child
 * to reap, ties them to the destructor.
 */
#include "ProgramProcess.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string.h>

#include <fstream>
#include <sstream>

#include "WaitUntil.h"

extern char** environ;


namespace {

template <typename Condition>
bool
WaitUntilOrTimeout(Condition condition, bigtime_t timeout)
{
	bigtime_t deadline = system_time() + timeout;
	bool met = false;
	// The condition is tested before the clock, so one that holds at the last look counts even
	// past the deadline.
	WaitUntil([&] {
		met = condition();
		return met || system_time() >= deadline;
	});
	return met;
}


std::string
FileText(const std::string& path)
{
	std::ifstream file(path);
	std::stringstream text;
	text << file.rdbuf();
	return text.str();
}

} // namespace


ProgramProcess::ProgramProcess()
	: fPid(-1)
{
	char folder[] = "/tmp/vix2-program-XXXXXX";
	if (mkdtemp(folder) != nullptr) {
		fFolder = folder;
		fErrorPath = fFolder + "/stderr";
	}
}


ProgramProcess::~ProgramProcess()
{
	// The guard matters: kill with -1 would signal every process the user may signal. The file
	// goes before its folder, as rmdir takes only an empty one.
	if (fPid > 0) {
		kill(fPid, SIGKILL);
		int status;
		waitpid(fPid, &status, 0);
	}
	if (!fErrorPath.empty())
		unlink(fErrorPath.c_str());
	if (!fFolder.empty())
		rmdir(fFolder.c_str());
}


bool
ProgramProcess::Start(const std::vector<std::string>& settings, bool errorReaderGone)
{
	if (fFolder.empty())
		return false;
	// Everything the child needs is made before the fork: in a process
	// with threads, the child may only exec.
	std::vector<std::string> environment(settings);
	// Inherited entries that a setting replaces are left out, so no name appears twice.
	for (char** entry = environ; *entry != nullptr; entry++) {
		if (!_Overrides(settings, *entry))
			environment.push_back(*entry);
	}
	std::vector<char*> pointers;
	// These point into the strings, so environment must not change from here until the exec.
	for (std::string& entry : environment)
		pointers.push_back(entry.data());
	pointers.push_back(nullptr);
	const char* arguments[] = { VIX2_PROGRAM, nullptr };
	int error = -1;
	if (errorReaderGone) {
		int pipeEnds[2];
		if (pipe2(pipeEnds, O_CLOEXEC) != 0)
			return false;
		// With no reader left, the child's writes to the pipe fail.
		close(pipeEnds[0]);
		error = pipeEnds[1];
	} else
		error = open(fErrorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
	if (error < 0)
		return false;

	fPid = fork();
	if (fPid == 0) {
		// A test that dies takes its program along.
		prctl(PR_SET_PDEATHSIG, SIGKILL);
		// The copy made by dup2 does not carry O_CLOEXEC, so stderr survives the exec while the
		// original descriptor closes.
		dup2(error, STDERR_FILENO);
		execve(VIX2_PROGRAM, const_cast<char* const*>(arguments), pointers.data());
		_exit(127);
	}
	close(error);
	return fPid > 0;
}


bool
ProgramProcess::_Overrides(const std::vector<std::string>& settings, const char* entry)
{
	const char* equals = strchr(entry, '=');
	// The length takes in the '=': for "VIX2_SHOT=x" it is 10, so a setting for "VIX2_SHOTS" does
	// not match.
	size_t length = equals != nullptr ? size_t(equals - entry) + 1 : strlen(entry);
	for (const std::string& setting : settings) {
		if (setting.compare(0, length, entry, length) == 0)
			return true;
	}
	return false;
}


bool
ProgramProcess::WaitUntilRunning(bigtime_t timeout)
{
	return WaitUntilOrTimeout(
		[this] { return _CatchesQuitSignals() && _HasThread("window server"); }, timeout);
}


bool
ProgramProcess::WaitForWindow(const char* title, bigtime_t timeout)
{
	return WaitUntilOrTimeout([&] { return _HasThread(title); }, timeout);
}


bool
ProgramProcess::WaitForError(const std::string& text, bigtime_t timeout)
{
	return WaitUntilOrTimeout(
		[&] { return ErrorOutput().find(text) != std::string::npos; }, timeout);
}


int
ProgramProcess::WaitForExit(bigtime_t timeout)
{
	if (fPid <= 0)
		return -1;
	int status = 0;
	bool ended
		= WaitUntilOrTimeout([&] { return waitpid(fPid, &status, WNOHANG) == fPid; }, timeout);
	if (!ended)
		return -1;
	// The child is reaped and its pid may be reused, so the destructor must not signal it.
	fPid = -1;
	if (WIFSIGNALED(status))
		return 128 + WTERMSIG(status);
	return WEXITSTATUS(status);
}


std::string
ProgramProcess::ErrorOutput() const
{
	return FileText(fErrorPath);
}


bool
ProgramProcess::ReportsFault() const
{
	std::string output = ErrorOutput();
	for (const char* sign :
		{ "Sanitizer", "runtime error", "free()", "corrupted", "X Error", "double free" }) {
		if (output.find(sign) != std::string::npos)
			return true;
	}
	return false;
}


bool
ProgramProcess::_CatchesQuitSignals() const
{
	std::ifstream status("/proc/" + std::to_string(fPid) + "/status");
	std::string line;
	while (std::getline(status, line)) {
		if (line.compare(0, 7, "SigCgt:") != 0)
			continue;
		unsigned long long caught = strtoull(line.c_str() + 7, nullptr, 16);
		// Signal n is bit n - 1 of the hexadecimal mask: SIGTERM (15) and SIGINT (2) give 0x4002,
		// and both must be set.
		unsigned long long wanted = 1ULL << (SIGTERM - 1) | 1ULL << (SIGINT - 1);
		return (caught & wanted) == wanted;
	}
	return false;
}


bool
ProgramProcess::_HasThread(const char* name) const
{
	std::string folder = "/proc/" + std::to_string(fPid) + "/task";
	DIR* tasks = opendir(folder.c_str());
	if (tasks == nullptr)
		return false;
	bool found = false;
	while (dirent* task = readdir(tasks)) {
		if (task->d_name[0] == '.')
			continue;
		std::string comm = FileText(folder + "/" + task->d_name + "/comm");
		// A prefix is compared because comm ends in a newline. Linux keeps 15 bytes of a thread's
		// name, so a longer name never matches.
		if (comm.compare(0, strlen(name), name) == 0)
			found = true;
	}
	closedir(tasks);
	return found;
}
