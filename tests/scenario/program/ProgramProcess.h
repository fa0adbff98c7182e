#ifndef PROGRAM_PROCESS_H
#define PROGRAM_PROCESS_H

#include <sys/types.h>

#include <string>
#include <vector>

#include <OS.h>

// The vix2 program run as a user runs it: a process of its own with the
// given settings added to the environment, its error stream kept in a file.
class ProgramProcess {
public:
	ProgramProcess();
	~ProgramProcess();

	// settings are "NAME=value" entries. With errorReaderGone, the error
	// stream is a pipe whose reader has closed it, as when the terminal or
	// the program it was piped to has gone; nothing of it is kept then.
	bool Start(const std::vector<std::string>& settings, bool errorReaderGone = false);
	pid_t Pid() const { return fPid; }

	// Until the program catches the quit signals and its window server
	// runs, or the time is up.
	bool WaitUntilRunning(bigtime_t timeout);
	// Until a window with the title runs (its thread is named after it), or
	// the time is up.
	bool WaitForWindow(const char* title, bigtime_t timeout);
	// Until the error stream holds text, or the time is up.
	bool WaitForError(const std::string& text, bigtime_t timeout);
	// The exit code (128 + the signal for a program a signal ended), or -1
	// when it is still running after timeout.
	int WaitForExit(bigtime_t timeout);

	std::string ErrorOutput() const;
	// A sanitizer's report or a heap error in the error stream.
	bool ReportsFault() const;

	ProgramProcess(const ProgramProcess&) = delete;
	ProgramProcess& operator=(const ProgramProcess&) = delete;

private:
	static bool _Overrides(const std::vector<std::string>& settings, const char* entry);
	bool _CatchesQuitSignals() const;
	bool _HasThread(const char* name) const;

	pid_t fPid;
	std::string fFolder;
	std::string fErrorPath;
};

#endif
