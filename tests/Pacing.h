// Paces a test thread as a host paces its audio blocks or an editor its timer: one step
// per period. A thread behind its schedule (its step took longer than a period, or it was
// preempted) starts the next step at once but never catches up with a burst, so a test's
// run time is its fixed number of steps times the period, or its work when that is longer.
#pragma once

#include <chrono>
#include <thread>

namespace qxtest
{
class Pacer
{
public:
  using Clock = std::chrono::steady_clock;
  explicit Pacer(std::chrono::microseconds period) : period_(period), next_(Clock::now() + period) {}

  // Waits for the next period.
  void Wait()
  {
    const Clock::time_point now = Clock::now();
    if (now < next_)
      std::this_thread::sleep_until(next_);
    next_ = (now < next_ ? next_ : now) + period_;
  }

private:
  std::chrono::microseconds period_;
  Clock::time_point next_;
};
} // namespace qxtest

namespace qxtest
{
// The editor's timer on the calling thread, its window thread: a tick a millisecond, each
// repainting what became dirty, and every fiftieth a full repaint instead.
template <class Graphics>
void RunEditorTimer(Graphics& gui, int ticks)
{
  Pacer timer(std::chrono::milliseconds(1));
  for (int i = 0; i < ticks; ++i)
  {
    if (i % 50 == 0)
      gui.RenderAll();
    else
      gui.Tick();
    timer.Wait();
  }
}
} // namespace qxtest
