/*
 * Runs a program as a child process and collects its standard output and error through two pipes.
 * Start forks and keeps the read ends, the WaitFor methods read until the wanted text or a
 * deadline comes, and Wait reaps the child and drains what is left. fPid is positive only while
 * there is a child to signal or reap.
 */
#include "PeerProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>


extern char** environ;


PeerProcess::PeerProcess()
	: fPid(-1),
	  fOutput(-1),
	  fErrorPipe(-1)
{
}


PeerProcess::~PeerProcess()
{
	// Killing alone would leave a zombie, so the child is reaped as well.
	if (fPid > 0) {
		kill(fPid, SIGKILL);
		waitpid(fPid, nullptr, 0);
	}
	if (fOutput >= 0)
		close(fOutput);
	if (fErrorPipe >= 0)
		close(fErrorPipe);
}


PeerProcess::Result
PeerProcess::Run(const std::vector<std::string>& arguments)
{
	PeerProcess program;
	if (!program.Start(arguments))
		return { -1, "", "" };
	int exitCode = program.Wait();
	return { exitCode, program.Output(), program.ErrorOutput() };
}


bool
PeerProcess::Start(const std::vector<std::string>& arguments,
	const std::vector<std::string>& environment, uid_t uid)
{
	// Everything the child needs is made before the fork: after it, only
	// calls that are safe in a copy of a threaded process are made.
	std::vector<std::string> variables;
	for (char** variable = environ; *variable != nullptr; variable++)
		variables.push_back(*variable);
	// "A=1" replaces an inherited A, and a plain "A" only removes it. The '=' in the comparison
	// keeps a variable such as "AB=2".
	for (const std::string& change : environment) {
		std::string name = change.substr(0, change.find('='));
		std::erase_if(variables, [&name](const std::string& variable) {
			return variable.compare(0, name.size() + 1, name + "=") == 0;
		});
		if (change.find('=') != std::string::npos)
			variables.push_back(change);
	}
	std::vector<char*> argv;
	for (const std::string& argument : arguments)
		argv.push_back(const_cast<char*>(argument.c_str()));
	argv.push_back(nullptr);
	std::vector<char*> envp;
	for (const std::string& variable : variables)
		envp.push_back(const_cast<char*>(variable.c_str()));
	envp.push_back(nullptr);

	int output[2];
	int error[2];
	if (pipe2(output, O_CLOEXEC) != 0 || pipe2(error, O_CLOEXEC) != 0)
		return false;
	fPid = fork();
	if (fPid == 0) {
		dup2(output[1], STDOUT_FILENO);
		dup2(error[1], STDERR_FILENO);
		// The group is changed first, since after setuid the process may no longer have the right
		// to do it.
		if (uid != uid_t(-1) && (setgid(uid) != 0 || setuid(uid) != 0))
			_exit(126);
		// A test that dies (its watchdog aborts it) takes its programs along.
		prctl(PR_SET_PDEATHSIG, SIGKILL);
		// execve does not search PATH, so the first argument must be a path. It returns only on
		// failure, which becomes exit code 127.
		execve(argv[0], argv.data(), envp.data());
		_exit(127);
	}
	// While the parent held a write end, reading would never reach the end of the output.
	close(output[1]);
	close(error[1]);
	fOutput = output[0];
	fErrorPipe = error[0];
	return fPid > 0;
}


bool
PeerProcess::_ReadSome(int descriptor, std::string* into, bigtime_t deadline)
{
	bigtime_t left = deadline - system_time();
	if (left <= 0)
		return false;
	struct pollfd poller = { descriptor, POLLIN, 0 };
	// Microseconds become milliseconds, rounded up so that a short rest still waits: 1500 left
	// gives 2.
	if (poll(&poller, 1, int(left / 1000) + 1) <= 0)
		return false;
	char buffer[4096];
	ssize_t count = read(descriptor, buffer, sizeof(buffer));
	if (count <= 0)
		return false;
	into->append(buffer, count);
	return true;
}


bool
PeerProcess::WaitForLine(const std::string& prefix, bigtime_t timeout)
{
	bigtime_t deadline = system_time() + timeout;
	while (true) {
		size_t start = 0;
		size_t end;
		// Lines are used up as they are checked. With "a\nready 1\nb" and the prefix "ready", only
		// "b" stays for the next call, and an unfinished line waits for its rest.
		while ((end = fOutputText.find('\n', start)) != std::string::npos) {
			std::string line = fOutputText.substr(start, end - start);
			start = end + 1;
			if (line.compare(0, prefix.size(), prefix) == 0) {
				fOutputText.erase(0, start);
				return true;
			}
		}
		fOutputText.erase(0, start);
		if (!_ReadSome(fOutput, &fOutputText, deadline))
			return false;
	}
}


bool
PeerProcess::WaitForError(const std::string& text, bigtime_t timeout)
{
	bigtime_t deadline = system_time() + timeout;
	// Unlike output lines, error text is kept, so the same text can be found again.
	while (fError.find(text) == std::string::npos) {
		if (!_ReadSome(fErrorPipe, &fError, deadline))
			return false;
	}
	return true;
}


int
PeerProcess::Wait(bigtime_t timeout)
{
	if (fPid <= 0)
		return -1;
	// A process descriptor becomes readable when the process ends.
	int process = int(syscall(SYS_pidfd_open, fPid, 0));
	struct pollfd poller = { process, POLLIN, 0 };
	bool ended = process >= 0 && poll(&poller, 1, int(timeout / 1000)) == 1;
	if (process >= 0)
		close(process);
	if (!ended)
		kill(fPid, SIGKILL);
	int status = 0;
	waitpid(fPid, &status, 0);
	fPid = -1;
	if (!ended)
		return -1;
	// Whatever it wrote last.
	while (_ReadSome(fErrorPipe, &fError, system_time() + 1000)) {
	}
	// Every read gets a new limit of 1000 microseconds, so draining ends at the end of the output
	// or after a brief silence.
	while (_ReadSome(fOutput, &fOutputText, system_time() + 1000)) {
	}
	// A death by signal is reported as a shell does it: SIGKILL, 9, gives 137.
	if (WIFSIGNALED(status))
		return 128 + WTERMSIG(status);
	return WEXITSTATUS(status);
}


void
PeerProcess::Kill(int signal)
{
	// After Wait fPid is -1, and kill() with -1 would signal every process it may reach.
	if (fPid > 0)
		kill(fPid, signal);
}
