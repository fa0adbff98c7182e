#ifndef SCREEN_SHOOTER_H
#define SCREEN_SHOOTER_H

#include <condition_variable>
#include <mutex>
#include <string>

#include <OS.h>

class DisplayBackend;

// VIX2_SHOT: on SIGUSR1 the current screen is written as PNG to a path.
// The picture is taken on the kernel's signal thread, so nothing unsafe
// runs in the signal handler. One shooter per process, since the signal is.
class ScreenShooter {
public:
	ScreenShooter();
	~ScreenShooter();

	// B_BUSY when another shooter is running.
	status_t Start(const char* path, DisplayBackend* backend);
	void Stop();

	// Waits until count pictures have been written (or tried), for tests
	// and tools; B_TIMED_OUT otherwise.
	status_t WaitForShots(int32 count, bigtime_t timeout);
	int32 CountShots() const;
	status_t LastStatus() const;

	ScreenShooter(const ScreenShooter&) = delete;
	ScreenShooter& operator=(const ScreenShooter&) = delete;

private:
	void _TakeShot();

	std::string fPath;
	DisplayBackend* fBackend;
	bool fStarted;

	mutable std::mutex fLock;
	std::condition_variable fShotTaken;
	int32 fShots;
	status_t fLastStatus;
};

#endif
