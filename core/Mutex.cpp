/*
 * Callers are counted before they lock, so a waiting thread shows in Contenders(); only the
 * outermost hold keeps its count and talks to the probe, and the matching Leave drops both.
 */
#include "core/Mutex.h"

void Mutex::Enter()
{
  contenders_.fetch_add(1, std::memory_order_acq_rel);
  mutex_.lock();
  Entered();
}

bool Mutex::TryEnter()
{
  contenders_.fetch_add(1, std::memory_order_acq_rel);
  if (!mutex_.try_lock())
  {
    contenders_.fetch_sub(1, std::memory_order_acq_rel);
    return false;
  }
  Entered();
  return true;
}

void Mutex::Entered()
{
  if (depth_++ == 0)
  {
    // A re-entry counts once: the outermost hold is the one that keeps others out.
    heldProbe_ = probe_.load(std::memory_order_acquire);
    if (heldProbe_)
      heldProbe_->Held();
  }
  else
  {
    // A re-entry drops the count it just added, so each holder counts once.
    contenders_.fetch_sub(1, std::memory_order_acq_rel);
  }
}

void Mutex::Leave()
{
  if (--depth_ == 0)
  {
    if (heldProbe_)
      heldProbe_->Released();
    heldProbe_ = nullptr;
    contenders_.fetch_sub(1, std::memory_order_acq_rel);
  }
  mutex_.unlock();
}
