/*
 * Keeps a stack of callbacks for each waiting thread: Begin() pushes, End() pops, and
 * CancelWaitsOf() calls them but leaves their removal to End().
 */
#include "ModalCancel.h"

#include <map>
#include <mutex>
#include <vector>


namespace BPrivate {


namespace {

std::mutex sLock;
std::map<thread_id, std::vector<ModalCancel::Cancel>> sWaits;

}


void
ModalCancel::Begin(thread_id thread, Cancel cancel)
{
	std::lock_guard<std::mutex> lock(sLock);
	sWaits[thread].push_back(std::move(cancel));
}


void
ModalCancel::End(thread_id thread)
{
	std::lock_guard<std::mutex> lock(sLock);
	auto found = sWaits.find(thread);
	if (found == sWaits.end())
		return;
	found->second.pop_back();
	if (found->second.empty())
		sWaits.erase(found);
}


void
ModalCancel::CancelWaitsOf(thread_id thread)
{
	std::vector<Cancel> cancels;
	{
		std::lock_guard<std::mutex> lock(sLock);
		auto found = sWaits.find(thread);
		if (found == sWaits.end())
			return;
		// Copied so that the callbacks run without sLock, which is not recursive: one that reached
		// Begin() or End() would deadlock.
		cancels = found->second;
	}
	// Innermost first, each closing what it waits for.
	for (auto cancel = cancels.rbegin(); cancel != cancels.rend(); cancel++)
		(*cancel)();
}


}
