/*
 * Wraps a Windows critical section or, elsewhere, a std::recursive_mutex behind Enter and Leave,
 * so the owning thread may enter again.
 */
#include "plugin/Mutex.h"

#if defined(_WIN32)
Mutex::Mutex() { InitializeCriticalSection(&section_); }
Mutex::~Mutex() { DeleteCriticalSection(&section_); }
void Mutex::Enter() { EnterCriticalSection(&section_); }
void Mutex::Leave() { LeaveCriticalSection(&section_); }
#else
Mutex::Mutex() = default;
Mutex::~Mutex() = default;
void Mutex::Enter() { mutex_.lock(); }
void Mutex::Leave() { mutex_.unlock(); }
#endif
