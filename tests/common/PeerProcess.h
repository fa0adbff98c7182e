#ifndef VIX2_TESTS_PEER_PROCESS_H
#define VIX2_TESTS_PEER_PROCESS_H

#include <sys/types.h>

#include <string>
#include <vector>

#include <OS.h>

// Another program that a test starts and talks to: its standard output is
// read line by line to learn how far it got, its standard error is kept
// for the lines the platform writes about bad peers. A peer still running
// when the object goes is killed.
class PeerProcess {
public:
	static const bigtime_t kPatience = 20000000;

	// A program run to its end: its exit code (-1 when it could not be
	// started) and all it wrote.
	struct Result {
		int exitCode;
		std::string output;
		std::string error;
	};
	static Result Run(const std::vector<std::string>& arguments);

	PeerProcess();
	~PeerProcess();

	// The program runs with the given environment changes ("NAME=value", or
	// "NAME" to remove it), and under uid when that is not -1 (root only).
	bool Start(const std::vector<std::string>& arguments,
		const std::vector<std::string>& environment = {}, uid_t uid = uid_t(-1));

	// Reads the standard output up to a line that begins with prefix.
	bool WaitForLine(const std::string& prefix, bigtime_t timeout = kPatience);
	// Reads the standard error until it holds text.
	bool WaitForError(const std::string& text, bigtime_t timeout = kPatience);
	const std::string& ErrorOutput() const { return fError; }
	// What it wrote to its standard output and nobody has read yet; after
	// Wait(), all the rest.
	const std::string& Output() const { return fOutputText; }

	// The exit code, or -1 when it did not end in time (it is killed then),
	// or 128 + the signal that ended it.
	int Wait(bigtime_t timeout = kPatience);
	void Kill(int signal);
	pid_t Pid() const { return fPid; }

private:
	bool _ReadSome(int descriptor, std::string* into, bigtime_t deadline);

	pid_t fPid;
	int fOutput;
	int fErrorPipe;
	std::string fOutputText;
	std::string fError;
};

#endif
