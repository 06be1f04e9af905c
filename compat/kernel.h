// Kernel objects of the stand-in system: events, mutexes and threads with the
// waits on them, and heaps.
//
// Waits. WaitForSingleObject and WaitForMultipleObjects wait on events,
// mutexes and thread handles. Every time-out runs on the clock of
// System::Current() (compat/testing/clock.h): in virtual mode a wait that nothing
// satisfies within the clock's short real-time grace period moves the clock
// to its deadline and times out at once. A wait-all takes its objects in one
// step: no other waiter sees a state in between (one lock covers every
// waitable object of the process). INFINITE waits for real.
//
// Names. Named events and mutexes live in a namespace of the
// current System (compat/testing/kernel.h), not shared with other
// processes. Names compare exactly (case matters, as on the platform);
// "Global\" and "Local\" are plain parts of a name ("Global\x" and "x" are
// two objects). Apart from one such leading prefix a name may not hold "\"
// (ERROR_PATH_NOT_FOUND); a name longer than MAX_PATH fails with
// ERROR_FILENAME_EXCED_RANGE. A name stays taken while a handle to its object
// is open. Creating an object whose name exists returns a new handle to the
// existing object (its creation arguments are ignored; a mutex is then not
// taken) with GetLastError() == ERROR_ALREADY_EXISTS; a successful creation
// of a new object sets the last error to ERROR_SUCCESS. A name held by an
// object of another kind fails with ERROR_INVALID_HANDLE. The access asked of
// OpenEventW is not enforced.
//
// Handles are those of compat/handle_table.h and are closed with CloseHandle.
// PulseEvent is not provided.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "compat/handle_table.h"
#include "compat/win_types.h"

// ---------------------------------------------------------------------------
// Constants.

constexpr DWORD MAXIMUM_WAIT_OBJECTS = 64;
constexpr DWORD WAIT_OBJECT_0 = 0x00000000;
constexpr DWORD WAIT_ABANDONED = 0x00000080;
constexpr DWORD WAIT_ABANDONED_0 = 0x00000080;
constexpr DWORD WAIT_IO_COMPLETION = 0x000000C0;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;
// WAIT_TIMEOUT (258) is in compat/win_types.h.
constexpr DWORD ERROR_NOT_OWNER = 288;

// Access rights of events, mutexes and threads.
constexpr DWORD EVENT_MODIFY_STATE = 0x0002;
constexpr DWORD EVENT_ALL_ACCESS = STANDARD_RIGHTS_REQUIRED | SYNCHRONIZE | 0x3;
constexpr DWORD MUTEX_MODIFY_STATE = 0x0001;
constexpr DWORD MUTEX_ALL_ACCESS = STANDARD_RIGHTS_REQUIRED | SYNCHRONIZE | MUTEX_MODIFY_STATE;
constexpr DWORD THREAD_TERMINATE = 0x0001;
constexpr DWORD THREAD_SUSPEND_RESUME = 0x0002;
constexpr DWORD THREAD_QUERY_INFORMATION = 0x0040;
constexpr DWORD THREAD_SET_INFORMATION = 0x0020;
constexpr DWORD THREAD_ALL_ACCESS = STANDARD_RIGHTS_REQUIRED | SYNCHRONIZE | 0xFFFF;
static_assert(EVENT_ALL_ACCESS == 0x1F0003 && MUTEX_ALL_ACCESS == 0x1F0001);

// CreateThread flags.
constexpr DWORD CREATE_SUSPENDED = 0x00000004;
constexpr DWORD STACK_SIZE_PARAM_IS_A_RESERVATION = 0x00010000;

// Thread priorities.
constexpr int THREAD_PRIORITY_IDLE = -15;
constexpr int THREAD_PRIORITY_LOWEST = -2;
constexpr int THREAD_PRIORITY_BELOW_NORMAL = -1;
constexpr int THREAD_PRIORITY_NORMAL = 0;
constexpr int THREAD_PRIORITY_ABOVE_NORMAL = 1;
constexpr int THREAD_PRIORITY_HIGHEST = 2;
constexpr int THREAD_PRIORITY_TIME_CRITICAL = 15;
constexpr int THREAD_PRIORITY_ERROR_RETURN = 0x7FFFFFFF;
constexpr int THREAD_MODE_BACKGROUND_BEGIN = 0x00010000;
constexpr int THREAD_MODE_BACKGROUND_END = 0x00020000;

// TlsAlloc's failure.
constexpr DWORD TLS_OUT_OF_INDEXES = 0xFFFFFFFF;

// Heap flags.
constexpr DWORD HEAP_NO_SERIALIZE = 0x00000001;
constexpr DWORD HEAP_GROWABLE = 0x00000002;
constexpr DWORD HEAP_GENERATE_EXCEPTIONS = 0x00000004;
constexpr DWORD HEAP_ZERO_MEMORY = 0x00000008;
constexpr DWORD HEAP_CREATE_ENABLE_EXECUTE = 0x00040000;

using LPTHREAD_START_ROUTINE = DWORD (*)(LPVOID);
using PTHREAD_START_ROUTINE = LPTHREAD_START_ROUTINE;

extern "C" {

// --- Events ---------------------------------------------------------------

// A manual-reset event stays signalled until ResetEvent and releases every
// waiter; an auto-reset event releases one waiter and resets itself.
// lpName null or "": unnamed. Null on failure (see Names above).
KP_API HANDLE CreateEventW(LPSECURITY_ATTRIBUTES lpEventAttributes, BOOL bManualReset, BOOL bInitialState,
                           LPCWSTR lpName);
// A new handle to the named event; null with ERROR_FILE_NOT_FOUND when no
// object has that name, ERROR_INVALID_HANDLE when it is not an event,
// ERROR_INVALID_PARAMETER for a null name.
KP_API HANDLE OpenEventW(DWORD dwDesiredAccess, BOOL bInheritHandle, LPCWSTR lpName);
// FALSE with ERROR_INVALID_HANDLE when `hEvent` is not an event.
KP_API BOOL SetEvent(HANDLE hEvent);
KP_API BOOL ResetEvent(HANDLE hEvent);

// --- Mutexes --------------------------------------------------------------

// A mutex is owned by one thread at a time, recursively: each wait that the
// owner makes counts, and it is free again after as many ReleaseMutex calls.
// A thread that ends while owning a mutex abandons it: the next wait that
// takes it returns WAIT_ABANDONED_0 + its index (and owns it).
// bInitialOwner: the creating thread owns a new mutex (count 1).
KP_API HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES lpMutexAttributes, BOOL bInitialOwner, LPCWSTR lpName);
// As CreateMutexW, the name in the System's ANSI code page (a name that does
// not convert fails with ERROR_INVALID_PARAMETER).
KP_API HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES lpMutexAttributes, BOOL bInitialOwner, LPCSTR lpName);
// FALSE with ERROR_NOT_OWNER when the calling thread does not own it.
KP_API BOOL ReleaseMutex(HANDLE hMutex);

// --- Waits ----------------------------------------------------------------

// WAIT_OBJECT_0, WAIT_ABANDONED_0 (an abandoned mutex), WAIT_TIMEOUT, or
// WAIT_FAILED with ERROR_INVALID_HANDLE when `hHandle` is not a waitable
// object. GetCurrentThread() is accepted (and never signalled while the
// caller runs).
KP_API DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds);
// Wait-any (bWaitAll FALSE): WAIT_OBJECT_0 + the lowest index of a signalled
// object, which alone is taken (WAIT_ABANDONED_0 + index for an abandoned
// mutex). Wait-all: WAIT_OBJECT_0 once every object is signalled at the same
// time, all then taken together (WAIT_ABANDONED_0 + the lowest index of an
// abandoned mutex among them). WAIT_FAILED with ERROR_INVALID_PARAMETER for
// nCount 0 or above MAXIMUM_WAIT_OBJECTS, a null array, or one object twice
// in a wait-all; with ERROR_INVALID_HANDLE for a handle that is not waitable.
KP_API DWORD WaitForMultipleObjects(DWORD nCount, const HANDLE* lpHandles, BOOL bWaitAll, DWORD dwMilliseconds);

// --- Threads --------------------------------------------------------------

// Runs lpStartAddress(lpParameter) on a new thread; its handle is signalled
// when the routine returns. dwStackSize is ignored. With
// CREATE_SUSPENDED the routine starts only once ResumeThread has brought the
// suspend count to 0. *lpThreadId (optional) receives the new thread's id
// (what GetCurrentThreadId answers on it). The security attributes are
// ignored.
KP_API HANDLE CreateThread(LPSECURITY_ATTRIBUTES lpThreadAttributes, SIZE_T dwStackSize,
                           LPTHREAD_START_ROUTINE lpStartAddress, LPVOID lpParameter, DWORD dwCreationFlags,
                           LPDWORD lpThreadId);
// The pseudo handle of the calling thread ((HANDLE)-2): valid only on that
// thread, needs no CloseHandle; DuplicateHandle makes a real handle of it.
KP_API HANDLE GetCurrentThread();
// Decrements the suspend count (not below 0) and returns the count before;
// (DWORD)-1 with ERROR_INVALID_HANDLE for a bad handle.
KP_API DWORD ResumeThread(HANDLE hThread);
// The recorded priority: THREAD_PRIORITY_NORMAL until set.
// THREAD_PRIORITY_ERROR_RETURN with ERROR_INVALID_HANDLE for a bad handle.
KP_API int GetThreadPriority(HANDLE hThread);
// Records one of the THREAD_PRIORITY_* values (real scheduling is not
// changed); THREAD_MODE_BACKGROUND_BEGIN/END are accepted and change nothing.
// Another value: FALSE with ERROR_INVALID_PARAMETER.
KP_API BOOL SetThreadPriority(HANDLE hThread, int nPriority);

// Thread-local storage: an index names one pointer-sized slot in every
// thread, null until the thread sets it. TLS_OUT_OF_INDEXES with
// ERROR_NOT_ENOUGH_MEMORY when all 1088 indexes are taken. Freeing an index
// clears its slot in every thread; TlsGetValue, TlsSetValue and TlsFree of
// an index that is not allocated fail with ERROR_INVALID_PARAMETER.
// TlsGetValue sets the last error to 0 when it succeeds (a null value is
// then told apart from a failure).
KP_API DWORD TlsAlloc();
KP_API BOOL TlsFree(DWORD dwTlsIndex);
KP_API LPVOID TlsGetValue(DWORD dwTlsIndex);
KP_API BOOL TlsSetValue(DWORD dwTlsIndex, LPVOID lpTlsValue);

// --- Heaps ----------------------------------------------------------------

// A private heap. dwMaximumSize 0: growable; otherwise the total size of its
// live blocks may not pass it (HeapAlloc then returns null). Heap handles are
// not kernel-object handles: close them with HeapDestroy.
KP_API HANDLE HeapCreate(DWORD flOptions, SIZE_T dwInitialSize, SIZE_T dwMaximumSize);
// Frees every block left; ERROR_INVALID_HANDLE for something not a heap.
KP_API BOOL HeapDestroy(HANDLE hHeap);
// A block of dwBytes (0 is allowed), 16-byte aligned, zero-filled with
// HEAP_ZERO_MEMORY. Null when the heap is full or `hHeap` is not a heap.
KP_API LPVOID HeapAlloc(HANDLE hHeap, DWORD dwFlags, SIZE_T dwBytes);
// TRUE for null; FALSE with ERROR_INVALID_PARAMETER for a pointer that is not
// a live block of the heap (a double free is caught, not a corruption).
KP_API BOOL HeapFree(HANDLE hHeap, DWORD dwFlags, LPVOID lpMem);

}  // extern "C"

