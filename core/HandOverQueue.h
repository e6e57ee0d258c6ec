// A bounded queue from any number of threads to one consumer, the audio thread. Pushing
// never blocks (a full queue says so); taking never waits: an entry whose producer has
// claimed its cell but not yet filled it ends what the consumer takes now, and the rest
// follows at the next take. Entries come out in the order their cells were claimed. The
// cells live inside the queue, so neither side allocates.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

template <class T, size_t Capacity>
class HandOverQueue
{
  static_assert(Capacity >= 2 && (Capacity & (Capacity - 1)) == 0, "the capacity is a power of two");

public:
  HandOverQueue()
  {
    for (size_t i = 0; i < Capacity; ++i)
      cells_[i].sequence.store(i, std::memory_order_relaxed);
  }
  HandOverQueue(const HandOverQueue&) = delete;
  HandOverQueue& operator=(const HandOverQueue&) = delete;

  // Any thread. False when the queue is full: nothing was put in.
  bool Push(const T& value)
  {
    size_t position = tail_.load(std::memory_order_relaxed);
    for (;;)
    {
      Cell& cell = cells_[position & (Capacity - 1)];
      const size_t sequence = cell.sequence.load(std::memory_order_acquire);
      const intptr_t difference = intptr_t(sequence) - intptr_t(position);
      if (difference == 0)
      {
        if (tail_.compare_exchange_weak(position, position + 1, std::memory_order_relaxed))
        {
          cell.value = value;
          cell.sequence.store(position + 1, std::memory_order_release);
          return true;
        }
      }
      else if (difference < 0)
      {
        return false;
      }
      else
      {
        position = tail_.load(std::memory_order_relaxed);
      }
    }
  }

  // The one consumer: the next entry into out, or false when there is none ready.
  bool Take(T& out)
  {
    Cell& cell = cells_[head_ & (Capacity - 1)];
    if (cell.sequence.load(std::memory_order_acquire) != head_ + 1)
      return false;
    out = cell.value;
    cell.sequence.store(head_ + Capacity, std::memory_order_release);
    ++head_;
    return true;
  }

private:
  struct Cell
  {
    std::atomic<size_t> sequence{0};
    T value{};
  };
  // The consumer's position, touched only by whoever consumes (one thread at a time).
  alignas(64) size_t head_ = 0;
  alignas(64) std::atomic<size_t> tail_{0};
  alignas(64) Cell cells_[Capacity];
};
