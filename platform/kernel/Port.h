#ifndef VIX2_KERNEL_PORT_H
#define VIX2_KERNEL_PORT_H

#include <condition_variable>
#include <mutex>
#include <vector>

#include <OS.h>

namespace BPrivate {

class Deadline;

// A bounded queue of messages (a code and a run of bytes). Writers wait
// while it is full, readers while it is empty; a closed port takes no more
// messages but gives out those it holds; a deleted one fails every call.
//
// Messages are kept in a ring of slots whose byte storage is reused, so
// that a port in steady use (a media node's control port, say) allocates
// nothing per message once it has seen its largest one.
class Port {
public:
	Port(port_id id, int32 capacity, const char* name);

	port_id Id() const { return fId; }
	bool HasName(const char* name) const;

	status_t Write(int32 code, const void* buffer, size_t bufferSize, const Deadline& deadline);
	ssize_t Read(int32* _code, void* buffer, size_t bufferSize, const Deadline& deadline);
	// The size of the next message, waiting for one like Read().
	ssize_t NextSize(const Deadline& deadline);
	ssize_t Count();
	void Close();
	void Delete();
	void GetInfo(port_info* info);

private:
	struct Message {
		int32 code = 0;
		std::vector<uint8> data;
	};

	// A slot's storage above this is given back when the message is read.
	static constexpr size_t kKeptSlotSize = 64 * 1024;

	// Waits until a message is queued; B_OK or why there is none.
	status_t _WaitForMessage(std::unique_lock<std::mutex>& lock, const Deadline& deadline);
	// Makes room for one more message in the ring; false without memory.
	bool _Grow();
	Message& _Front() { return fRing[fHead]; }

	const port_id fId;
	const int32 fCapacity;
	char fName[B_OS_NAME_LENGTH];
	mutable std::mutex fLock;
	std::condition_variable fNotEmpty;
	std::condition_variable fNotFull;
	std::vector<Message> fRing;
	size_t fHead = 0;
	int32 fQueued = 0;
	int32 fTotalCount = 0;
	int32 fPeekers = 0;
	bool fClosed = false;
	bool fDeleted = false;
};

}

#endif
