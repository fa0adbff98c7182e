#ifndef _OS_H
#define _OS_H

#include <SupportDefs.h>

// The kernel kit: threads, semaphores, ports, areas and time. Every id lives
// in a process-wide table; an id is never reused while its object exists,
// and every call may be made from any thread.

#define B_OS_NAME_LENGTH 32
#define B_PAGE_SIZE 4096
#define B_INFINITE_TIMEOUT B_INT64_MAX

#ifdef __cplusplus
extern "C" {
#endif

// Timeout flags of the *_etc calls.
enum {
	B_CAN_INTERRUPT = 0x01,
	B_CHECK_PERMISSION = 0x04,
	B_TIMEOUT = 0x08,
	B_RELATIVE_TIMEOUT = 0x08,
	B_ABSOLUTE_TIMEOUT = 0x10,
	B_DO_NOT_RESCHEDULE = 0x02
};

// Time
bigtime_t system_time(void);
// Seconds since 1970-01-01 00:00 UTC.
uint32 real_time_clock(void);
status_t snooze(bigtime_t amount);
status_t snooze_until(bigtime_t time, int timeBase);
enum { B_SYSTEM_TIMEBASE = 0 };

// Threads
typedef int32 (*thread_func)(void* data);

enum {
	B_IDLE_PRIORITY = 0,
	B_LOWEST_ACTIVE_PRIORITY = 1,
	B_LOW_PRIORITY = 5,
	B_NORMAL_PRIORITY = 10,
	B_DISPLAY_PRIORITY = 15,
	B_URGENT_DISPLAY_PRIORITY = 20,
	B_REAL_TIME_DISPLAY_PRIORITY = 100,
	B_URGENT_PRIORITY = 110,
	B_REAL_TIME_PRIORITY = 120
};

typedef enum {
	B_THREAD_RUNNING = 1,
	B_THREAD_READY,
	B_THREAD_RECEIVING,
	B_THREAD_ASLEEP,
	B_THREAD_SUSPENDED,
	B_THREAD_WAITING
} thread_state;

typedef struct {
	thread_id thread;
	team_id team;
	char name[B_OS_NAME_LENGTH];
	thread_state state;
	int32 priority;
	sem_id sem;
	bigtime_t user_time;
	bigtime_t kernel_time;
	void* stack_base;
	void* stack_end;
} thread_info;

// A new thread is created suspended; resume_thread() (or wait_for_thread())
// starts it.
thread_id spawn_thread(thread_func function, const char* name, int32 priority, void* data);
status_t resume_thread(thread_id thread);
status_t suspend_thread(thread_id thread);
// Ends a thread: the caller at once; another one that has not started never
// runs, one that waits in a call of this kit (a semaphore, a port, its
// mailbox, a sleep, another thread, a suspension) is woken and ends there,
// and one that runs ends at its next call of this kit that may wait. Its
// exit value is B_INTERRUPTED. Threads this kit did not spawn (the main
// thread) are refused with B_NOT_ALLOWED.
status_t kill_thread(thread_id thread);
status_t wait_for_thread(thread_id thread, status_t* returnValue);
// With a null name, the calling thread's id (threads the platform did not
// spawn get an id on their first call).
thread_id find_thread(const char* name);
status_t rename_thread(thread_id thread, const char* newName);
status_t set_thread_priority(thread_id thread, int32 newPriority);
__attribute__((noreturn)) void exit_thread(status_t status);
status_t get_thread_info(thread_id id, thread_info* info);
status_t get_next_thread_info(team_id team, int32* cookie, thread_info* info);
// Each thread has a mailbox for one message: send_data() waits while it
// is full, receive_data() (for the calling thread's own) while it is
// empty and returns the code; a longer message is cut to bufferSize.
status_t send_data(thread_id thread, int32 code, const void* buffer, size_t bufferSize);
int32 receive_data(thread_id* sender, void* buffer, size_t bufferSize);
bool has_data(thread_id thread);
// The worst latency the scheduler is expected to add before the thread runs.
bigtime_t estimate_max_scheduling_latency(thread_id thread);

// Semaphores
typedef struct {
	sem_id sem;
	team_id team;
	char name[B_OS_NAME_LENGTH];
	int32 count;
	thread_id latest_holder;
} sem_info;

sem_id create_sem(int32 count, const char* name);
// Wakes every waiter with B_BAD_SEM_ID.
status_t delete_sem(sem_id id);
status_t acquire_sem(sem_id id);
status_t acquire_sem_etc(sem_id id, int32 count, uint32 flags, bigtime_t timeout);
status_t release_sem(sem_id id);
status_t release_sem_etc(sem_id id, int32 count, uint32 flags);
status_t get_sem_count(sem_id id, int32* threadCount);
status_t get_sem_info(sem_id id, sem_info* info);

// Ports
#define B_MAX_PORT_COUNT 4096

typedef struct {
	port_id port;
	team_id team;
	char name[B_OS_NAME_LENGTH];
	int32 capacity;
	int32 queue_count;
	int32 total_count;
} port_info;

port_id create_port(int32 capacity, const char* name);
port_id find_port(const char* name);
status_t write_port(port_id port, int32 code, const void* buffer, size_t bufferSize);
status_t write_port_etc(port_id port, int32 code, const void* buffer, size_t bufferSize,
	uint32 flags, bigtime_t timeout);
ssize_t read_port(port_id port, int32* code, void* buffer, size_t bufferSize);
ssize_t read_port_etc(
	port_id port, int32* code, void* buffer, size_t bufferSize, uint32 flags, bigtime_t timeout);
ssize_t port_buffer_size(port_id port);
ssize_t port_buffer_size_etc(port_id port, uint32 flags, bigtime_t timeout);
ssize_t port_count(port_id port);
status_t close_port(port_id port);
status_t delete_port(port_id port);
status_t get_port_info(port_id port, port_info* info);

// Areas
enum {
	B_ANY_ADDRESS = 0,
	B_EXACT_ADDRESS = 1,
	B_BASE_ADDRESS = 2,
	B_CLONE_ADDRESS = 3,
	B_ANY_KERNEL_ADDRESS = 4
};

enum { B_NO_LOCK = 0, B_LAZY_LOCK = 1, B_FULL_LOCK = 2, B_CONTIGUOUS = 3, B_LOMEM = 4 };

enum { B_READ_AREA = 1, B_WRITE_AREA = 2 };

typedef struct area_info {
	area_id area;
	char name[B_OS_NAME_LENGTH];
	size_t size;
	uint32 lock;
	uint32 protection;
	team_id team;
	uint32 ram_size;
	uint32 copy_count;
	uint32 in_count;
	uint32 out_count;
	void* address;
} area_info;

area_id create_area(const char* name, void** startAddress, uint32 addressSpec, size_t size,
	uint32 lock, uint32 protection);
// A second mapping of the same memory: writes through either are seen by both.
area_id clone_area(
	const char* name, void** destAddress, uint32 addressSpec, uint32 protection, area_id source);
area_id find_area(const char* name);
// The area that holds any byte of [address, address + size).
area_id area_for(void* address);
status_t delete_area(area_id id);
// Grows or shrinks an area and all its clones in place, to a whole number of
// pages; B_NO_MEMORY when the addresses after one of them are taken (all
// keep their size then).
status_t resize_area(area_id id, size_t newSize);
status_t get_area_info(area_id id, area_info* info);

// The system
typedef struct {
	// Real time, in microseconds since 1970, when the machine started.
	bigtime_t boot_time;
	int32 cpu_count;
	// Memory in pages of B_PAGE_SIZE bytes.
	int64 max_pages;
	int64 used_pages;
	int32 used_threads;
	char kernel_name[B_OS_NAME_LENGTH];
} system_info;

status_t get_system_info(system_info* info);

// Debugging: reports the message with every thread's state and stops the
// program.
void debugger(const char* message);

#ifdef __cplusplus
}
#endif

#endif
