/*
 * Finds looper states by looper address or by port through two maps in one process-wide table. A
 * single mutex covers both maps. Find() and FindPort() hand out shared ownership, so a state stays
 * valid after the mutex is released, even if Remove() then drops it from the table.
 * LooperForThread() walks the address map and returns a bare pointer.
 */
#include "LooperTable.h"

#include <mutex>
#include <unordered_map>

#include "LooperState.h"


namespace BPrivate {


namespace {

struct Table {
	std::mutex lock;
	std::unordered_map<const BLooper*, std::shared_ptr<LooperState>> byLooper;
	std::unordered_map<port_id, std::shared_ptr<LooperState>> byPort;
};


Table&
TheTable()
{
	// Never destroyed: looper threads may still be finishing while the
	// process exits.
	static Table* sTable = new Table;
	return *sTable;
}

}


void
LooperTable::Add(const std::shared_ptr<LooperState>& state)
{
	Table& table = TheTable();
	std::lock_guard<std::mutex> lock(table.lock);
	// An older entry under the same address is replaced.
	table.byLooper[state->Looper()] = state;
	table.byPort[state->Port()] = state;
}


void
LooperTable::Remove(const LooperState* state)
{
	Table& table = TheTable();
	std::shared_ptr<LooperState> looperEntry, portEntry;
	{
		std::lock_guard<std::mutex> lock(table.lock);
		auto looper = table.byLooper.find(state->Looper());
		// A new looper can reuse a freed address, so the entry is dropped only while it still
		// belongs to this state.
		if (looper != table.byLooper.end() && looper->second.get() == state) {
			looperEntry = std::move(looper->second);
			table.byLooper.erase(looper);
		}
		auto port = table.byPort.find(state->Port());
		if (port != table.byPort.end() && port->second.get() == state) {
			portEntry = std::move(port->second);
			table.byPort.erase(port);
		}
	}
	// The entries are released here, outside the table's lock.
}


std::shared_ptr<LooperState>
LooperTable::Find(const BLooper* looper)
{
	Table& table = TheTable();
	std::lock_guard<std::mutex> lock(table.lock);
	auto entry = table.byLooper.find(looper);
	return entry != table.byLooper.end() ? entry->second : nullptr;
}


std::shared_ptr<LooperState>
LooperTable::FindPort(port_id port)
{
	Table& table = TheTable();
	std::lock_guard<std::mutex> lock(table.lock);
	auto entry = table.byPort.find(port);
	return entry != table.byPort.end() ? entry->second : nullptr;
}


BLooper*
LooperTable::LooperForThread(thread_id thread)
{
	Table& table = TheTable();
	std::lock_guard<std::mutex> lock(table.lock);
	for (const auto& entry : table.byLooper) {
		// A looper whose thread was not set yet still holds -1 here.
		if (entry.second->Thread() == thread)
			return const_cast<BLooper*>(entry.first);
	}
	return nullptr;
}


}
