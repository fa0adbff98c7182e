/*
 * Maps int32 tokens to a handler and its current looper under one mutex. BHandler adds itself on
 * construction, reports looper changes through SetLooper and removes its token on destruction,
 * while Find copies both pointers out.
 */
#include "HandlerTable.h"

#include <mutex>
#include <unordered_map>


namespace BPrivate {


namespace {

struct Entry {
	BHandler* handler;
	BLooper* looper;
};


struct Table {
	std::mutex lock;
	std::unordered_map<int32, Entry> entries;
	int32 nextToken = 1;
};


Table&
TheTable()
{
	// Never deleted, so handlers destroyed during static destruction can still take the lock and
	// remove themselves.
	static Table* sTable = new Table;
	return *sTable;
}

}


int32
HandlerTable::Add(BHandler* handler)
{
	Table& table = TheTable();
	std::lock_guard<std::mutex> lock(table.lock);
	// Tokens are not reused until the counter wraps, far beyond any run.
	int32 token;
	do {
		token = table.nextToken++;
		if (table.nextToken <= 0)
			table.nextToken = 1;
	} while (table.entries.count(token) != 0);
	table.entries[token] = Entry { handler, nullptr };
	return token;
}


void
HandlerTable::Remove(int32 token)
{
	Table& table = TheTable();
	std::lock_guard<std::mutex> lock(table.lock);
	table.entries.erase(token);
}


void
HandlerTable::SetLooper(int32 token, BLooper* looper)
{
	Table& table = TheTable();
	std::lock_guard<std::mutex> lock(table.lock);
	auto entry = table.entries.find(token);
	if (entry != table.entries.end())
		entry->second.looper = looper;
}


// Either output may be null when the caller does not need it. The lock ends on return and does not
// keep the handler alive.
bool
HandlerTable::Find(int32 token, BHandler** handler, BLooper** looper)
{
	Table& table = TheTable();
	std::lock_guard<std::mutex> lock(table.lock);
	auto entry = table.entries.find(token);
	if (entry == table.entries.end())
		return false;
	if (handler != nullptr)
		*handler = entry->second.handler;
	if (looper != nullptr)
		*looper = entry->second.looper;
	return true;
}


}
