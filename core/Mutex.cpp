#include "core/Mutex.h"

#include <new>

#if defined(_WIN32)
#include <windows.h>
using Lock = CRITICAL_SECTION;
#else
#include <mutex>
using Lock = std::recursive_mutex;
#endif

static_assert(sizeof(Lock) <= 64 && alignof(Lock) <= 8, "the lock does not fit Mutex's storage");

namespace
{
Lock& Get(unsigned char* storage) { return *std::launder(reinterpret_cast<Lock*>(storage)); }
} // namespace

#if defined(_WIN32)
Mutex::Mutex() { InitializeCriticalSection(new (storage_) Lock); }
Mutex::~Mutex() { DeleteCriticalSection(&Get(storage_)); }
void Mutex::Enter() { EnterCriticalSection(&Get(storage_)); }
void Mutex::Leave() { LeaveCriticalSection(&Get(storage_)); }
#else
Mutex::Mutex() { new (storage_) Lock; }
Mutex::~Mutex() { Get(storage_).~Lock(); }
void Mutex::Enter() { Get(storage_).lock(); }
void Mutex::Leave() { Get(storage_).unlock(); }
#endif
