/*
 * Writes the backend's screen to a fixed path each time SignalThread reports SIGUSR1. Start()
 * stores path and backend and registers _TakeShot(), which counts the attempt and wakes
 * WaitForShots(). The count and last status are shared between threads under fLock.
 */
#include "ScreenShooter.h"

#include <signal.h>
#include <stdio.h>

#include "DisplayBackend.h"
#include "SafeFileWriter.h"
#include "SignalThread.h"

using BPrivate::SafeFileWriter;
using BPrivate::SignalThread;


ScreenShooter::ScreenShooter()
	: fBackend(nullptr),
	  fStarted(false),
	  fShots(0),
	  fLastStatus(B_NO_INIT)
{
}


ScreenShooter::~ScreenShooter()
{
	Stop();
}


status_t
ScreenShooter::Start(const char* path, DisplayBackend* backend)
{
	if (path == nullptr || path[0] == '\0' || backend == nullptr)
		return B_BAD_VALUE;
	if (fStarted)
		return B_BUSY;
	// Set before Watch(), since a signal may call _TakeShot() as soon as it is registered, and
	// that reads both.
	fPath = path;
	fBackend = backend;
	// Requests that pile up while a picture is taken make one more.
	status_t status = SignalThread::Watch(SIGUSR1, [this](int) { _TakeShot(); });
	if (status != B_OK)
		return status;
	fStarted = true;
	return B_OK;
}


void
ScreenShooter::Stop()
{
	if (!fStarted)
		return;
	SignalThread::Unwatch(SIGUSR1);
	fStarted = false;
}


status_t
ScreenShooter::WaitForShots(int32 count, bigtime_t timeout)
{
	std::unique_lock<std::mutex> lock(fLock);
	// The count runs from construction, not from this call: after two shots, waiting for 2 returns
	// at once, and the next one needs 3.
	bool reached = fShotTaken.wait_for(
		lock, std::chrono::microseconds(timeout), [this, count] { return fShots >= count; });
	return reached ? B_OK : B_TIMED_OUT;
}


int32
ScreenShooter::CountShots() const
{
	std::lock_guard<std::mutex> lock(fLock);
	return fShots;
}


status_t
ScreenShooter::LastStatus() const
{
	std::lock_guard<std::mutex> lock(fLock);
	return fLastStatus;
}


void
ScreenShooter::_TakeShot()
{
	// Written without fLock, so CountShots() and LastStatus() need not wait for the file.
	status_t status = fBackend->WriteScreenShot(fPath.c_str());
	if (status == B_NOT_ALLOWED || status == B_IS_A_DIRECTORY) {
		// Something that is not the program's to replace stands there.
		std::string refusal;
		SafeFileWriter::CheckTarget(fPath.c_str(), &refusal);
		fprintf(stderr, "vix2: VIX2_SHOT: \"%s\" %s; it is left as it is and no picture written\n",
			fPath.c_str(), refusal.empty() ? status_text(status) : refusal.c_str());
	} else if (status != B_OK) {
		fprintf(stderr, "vix2: VIX2_SHOT: could not write \"%s\" (%s)\n", fPath.c_str(),
			status_text(status));
	}
	{
		// Both change under one lock, so a waiter that sees the new count also finds its status.
		std::lock_guard<std::mutex> lock(fLock);
		fShots++;
		fLastStatus = status;
	}
	fShotTaken.notify_all();
}
