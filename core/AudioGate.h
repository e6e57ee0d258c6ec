// Who may touch the audio side of a plug-in right now: the audio thread running a block,
// or another thread doing what a host does only while no block runs (a new sample rate
// or block size, a reset, a change of buses) or applying hand-overs while audio is
// stopped. The audio thread never waits at the gate: when another thread is inside, its
// block is not run (the host broke its own rules by processing meanwhile) and it says so.
// A thread that is not the audio thread waits until a block in progress has ended.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

// The calling thread, as a number no other living thread has, read without a system call
// and without allocating (a thread_local would allocate on a thread's first use in the
// Windows builds).
uintptr_t CurrentThreadToken();

class AudioGate
{
public:
  // The audio thread, at the start of a block: true when the block may run. Never waits.
  bool TryEnterAudio()
  {
    uint32_t expected = kIdle;
    return state_.compare_exchange_strong(expected, kAudio, std::memory_order_acquire, std::memory_order_relaxed);
  }
  void LeaveAudio() { state_.store(kIdle, std::memory_order_release); }

  // Any other thread: waits for a block in progress (and for another thread inside) to end.
  void EnterOther()
  {
    for (int spins = 0;; ++spins)
    {
      uint32_t expected = kIdle;
      if (state_.compare_exchange_weak(expected, kOther, std::memory_order_acquire, std::memory_order_relaxed))
        return;
      // A block lasts microseconds to milliseconds: spin briefly, then give the core away.
      if (spins > 64)
        std::this_thread::yield();
    }
  }
  // The same without waiting: false when a block (or another thread) is inside.
  bool TryEnterOther()
  {
    uint32_t expected = kIdle;
    return state_.compare_exchange_strong(expected, kOther, std::memory_order_acquire, std::memory_order_relaxed);
  }
  void LeaveOther() { state_.store(kIdle, std::memory_order_release); }

private:
  static constexpr uint32_t kIdle = 0;
  static constexpr uint32_t kAudio = 1;
  static constexpr uint32_t kOther = 2;
  std::atomic<uint32_t> state_{kIdle};
};
