#include "Watchdog.h"

#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

// Defined by the kernel kit when it is linked in: lists every platform
// thread with its state on the standard error stream.
extern "C" void vix2_dump_threads(void) __attribute__((weak));


Watchdog::Watchdog(int seconds)
	: fSeconds(seconds),
	  fThread([this] { _Run(); })
{
}


Watchdog::~Watchdog()
{
	{
		std::lock_guard<std::mutex> lock(fLock);
		fQuit = true;
	}
	fChanged.notify_all();
	fThread.join();
}


void
Watchdog::OnTestStart(const testing::TestInfo& info)
{
	std::lock_guard<std::mutex> lock(fLock);
	fTestName = std::string(info.test_suite_name()) + "." + info.name();
	fArmed = true;
	fGeneration++;
	fChanged.notify_all();
}


void
Watchdog::OnTestEnd(const testing::TestInfo&)
{
	std::lock_guard<std::mutex> lock(fLock);
	fArmed = false;
	fGeneration++;
	fChanged.notify_all();
}


void
Watchdog::_Run()
{
	std::unique_lock<std::mutex> lock(fLock);
	while (!fQuit) {
		if (!fArmed) {
			fChanged.wait(lock);
			continue;
		}
		unsigned generation = fGeneration;
		bool changed = fChanged.wait_for(lock, std::chrono::seconds(fSeconds),
			[&] { return fQuit || fGeneration != generation; });
		if (!changed)
			_Fire();
	}
}


void
Watchdog::_Fire()
{
	fprintf(stderr, "\n*** watchdog: %s still running after %d s; threads:\n", fTestName.c_str(),
		fSeconds);
	fflush(stderr);
	// The listing takes the kernel's locks; a hang that holds one must not
	// keep the process from ending.
	std::thread([] {
		std::this_thread::sleep_for(std::chrono::seconds(45));
		fprintf(stderr, "*** watchdog: the thread list or the stacks did not come; aborting\n");
		abort();
	}).detach();
	if (vix2_dump_threads != nullptr)
		vix2_dump_threads();
	fflush(stderr);
	_PrintStacks();
	abort();
}


// Every thread's stack, from a debugger attached to this process, where the
// machine has one: the platform's list says which threads hang, the stacks
// say where.
void
Watchdog::_PrintStacks()
{
	prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);
	std::string pid = std::to_string(getpid());
	const char* arguments[]
		= { "gdb", "-batch", "-nx", "-p", pid.c_str(), "-ex", "thread apply all bt", nullptr };
	pid_t debugger;
	extern char** environ;
	if (posix_spawnp(
			&debugger, "gdb", nullptr, nullptr, const_cast<char* const*>(arguments), environ)
		!= 0)
		return;
	int status;
	waitpid(debugger, &status, 0);
}
