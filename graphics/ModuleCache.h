// The module-wide caches of the graphics framework (decoded images, fonts) keep heap
// entries that own one object each, in a list guarded by a lock of their own, until the
// module unloads.
#pragma once

#include "core/Mutex.h"
#include "core/Records.h"

// Deletes every entry's object, then the entry, last first, and frees the list.
template <class Entry, class Object>
void EmptyModuleCache(Mutex& lock, TypedPtrList<Entry>& entries, Object* Entry::*object)
{
  MutexLock guard(lock);
  for (int i = entries.GetCount() - 1; i >= 0; --i)
  {
    Entry* entry = entries.Get(i);
    delete (entry->*object);
    delete entry;
  }
  entries.Clear(true);
}
