// What a Linux VST 3 test host needs besides the display (tests/X11Display.h): a run loop
// that serves what plug-ins register with it, and a frame or a host application that
// offers it.
#pragma once

#include "tests/X11Display.h"
#include "tests/vst3/HostDoubles.h"

#include "pluginterfaces/gui/iplugview.h"

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace qxtest
{
using namespace Steinberg;

// The host's run loop. A turn serves every registered connection until none has had
// anything to read for a short while, then fires every registered timer once: the test
// decides how many ticks happen, not the clock.
class TestRunLoop : public Linux::IRunLoop
{
public:
  ~TestRunLoop()
  {
    for (auto& h : handlers_)
      h.handler->release();
    for (auto& t : timers_)
      t.handler->release();
  }

  tresult PLUGIN_API registerEventHandler(Linux::IEventHandler* handler, Linux::FileDescriptor fd) override
  {
    if (!handler || fd < 0)
      return kInvalidArgument;
    handler->addRef();
    handlers_.push_back({handler, fd});
    return kResultOk;
  }
  tresult PLUGIN_API unregisterEventHandler(Linux::IEventHandler* handler) override
  {
    return Remove(handlers_, handler);
  }
  tresult PLUGIN_API registerTimer(Linux::ITimerHandler* handler, Linux::TimerInterval ms) override
  {
    if (!handler || ms == 0)
      return kInvalidArgument;
    handler->addRef();
    timers_.push_back({handler, ms});
    return kResultOk;
  }
  tresult PLUGIN_API unregisterTimer(Linux::ITimerHandler* handler) override { return Remove(timers_, handler); }
  QX_STACK_UNKNOWN(Linux::IRunLoop)

  void Turn(int ticks = 1)
  {
    for (int tick = 0; tick < ticks; ++tick)
    {
      ServeQuietly();
      const auto timers = timers_;
      for (const auto& t : timers)
        t.handler->onTimer();
    }
    ServeQuietly();
  }

  // What a host's plain loop does: waits in poll on every registered descriptor until
  // the next timer is due, calls the handlers of those readable (or hung up) and fires
  // the timers that are due, round after round. It runs until nothing is registered or
  // ms have passed; the handlers' and timers' calls are counted in Calls().
  void RunPlainly(int ms)
  {
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    std::vector<Clock::time_point> due;
    for (const auto& t : timers_)
      due.push_back(Clock::now() + std::chrono::milliseconds(t.period));
    while ((!handlers_.empty() || !timers_.empty()) && Clock::now() < end)
    {
      due.resize(timers_.size(), Clock::now());
      const auto next = due.empty() ? end : std::min(end, *std::min_element(due.begin(), due.end()));
      const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now()).count();
      const auto handlers = handlers_;
      std::vector<pollfd> fds;
      for (const auto& h : handlers)
        fds.push_back({h.fd, POLLIN, 0});
      if (poll(fds.data(), fds.size(), wait > 0 ? int(wait) : 0) > 0)
        for (size_t i = 0; i < fds.size(); ++i)
          if (fds[i].revents & (POLLIN | POLLHUP | POLLERR))
          {
            ++calls_;
            handlers[i].handler->onFDIsSet(handlers[i].fd);
          }
      const auto timers = timers_;
      for (size_t i = 0; i < timers.size() && i < due.size(); ++i)
        if (Clock::now() >= due[i])
        {
          due[i] = Clock::now() + std::chrono::milliseconds(timers[i].period);
          ++calls_;
          timers[i].handler->onTimer();
        }
    }
  }

  size_t Handlers() const { return handlers_.size(); }
  size_t Timers() const { return timers_.size(); }
  Linux::TimerInterval Period(size_t i) const { return timers_[i].period; }
  size_t Calls() const { return calls_; }

private:
  struct EventEntry
  {
    Linux::IEventHandler* handler;
    int fd;
  };
  struct TimerEntry
  {
    Linux::ITimerHandler* handler;
    Linux::TimerInterval period;
  };

  template <class Entry, class Handler>
  static tresult Remove(std::vector<Entry>& entries, Handler* handler)
  {
    for (auto it = entries.begin(); it != entries.end(); ++it)
      if (it->handler == handler)
      {
        entries.erase(it);
        handler->release();
        return kResultOk;
      }
    return kResultFalse;
  }

  // Serves the connections until none has been readable for 30 ms (the server answers a
  // local client well within that).
  void ServeQuietly()
  {
    for (int round = 0; round < 1000; ++round)
    {
      const auto handlers = handlers_;
      std::vector<pollfd> fds;
      for (const auto& h : handlers)
        fds.push_back({h.fd, POLLIN, 0});
      if (fds.empty() || poll(fds.data(), fds.size(), 30) <= 0)
        return;
      for (size_t i = 0; i < fds.size(); ++i)
        if (fds[i].revents & (POLLIN | POLLHUP | POLLERR))
          handlers[i].handler->onFDIsSet(handlers[i].fd);
    }
  }

  std::vector<EventEntry> handlers_;
  std::vector<TimerEntry> timers_;
  size_t calls_ = 0;
};

// The view's frame: it answers resizes (recording the sizes asked for), and offers the run
// loop when given one.
class TestFrame : public IPlugFrame
{
public:
  explicit TestFrame(TestRunLoop* loop) : loop_(loop) {}
  tresult PLUGIN_API resizeView(IPlugView*, ViewRect* rect) override
  {
    if (rect)
      resizes.push_back(std::to_string(rect->getWidth()) + "x" + std::to_string(rect->getHeight()));
    return kResultOk;
  }
  std::vector<std::string> resizes;
  tresult PLUGIN_API queryInterface(const TUID queried, void** obj) override
  {
    QUERY_INTERFACE(queried, obj, FUnknown::iid, IPlugFrame)
    QUERY_INTERFACE(queried, obj, IPlugFrame::iid, IPlugFrame)
    if (loop_ && FUnknownPrivate::iidEqual(queried, Linux::IRunLoop::iid))
    {
      *obj = loop_;
      return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
  }
  uint32 PLUGIN_API addRef() override { return 1; }
  uint32 PLUGIN_API release() override { return 1; }

private:
  TestRunLoop* loop_;
};

// A host application that offers its run loop itself, as the SDK lets a host do beside
// (or instead of) its frames.
class HostWithRunLoop : public NamedHost
{
public:
  HostWithRunLoop(std::u16string name, TestRunLoop* loop) : NamedHost(std::move(name)), loop_(loop) {}
  tresult PLUGIN_API queryInterface(const TUID queried, void** obj) override
  {
    if (FUnknownPrivate::iidEqual(queried, Linux::IRunLoop::iid))
    {
      *obj = loop_;
      return kResultOk;
    }
    return NamedHost::queryInterface(queried, obj);
  }

private:
  TestRunLoop* loop_;
};
} // namespace qxtest
