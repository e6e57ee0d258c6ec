// A window layer whose events and redraw timer the host's own event loop serves: on X11
// the editor has a display connection of its own, and the plug-in's binding hands its file
// descriptor and the timer to the host's loop (a VST 3 host's run loop, a VST 2 host's idle
// calls). Header only: the bindings find it with a cast and link no graphics code for it.
#pragma once

#include "graphics/IGraphics.h"

#include <cstdint>

class IHostServedWindow
{
public:
  // The descriptor that becomes readable when events wait; -1 while no window is open.
  virtual int32_t EventDescriptor() = 0;
  // Handles every event that waits, without blocking.
  virtual void ServeEvents() = 0;
  // One tick of the redraw timer.
  virtual void ServeTimer() = 0;
  // The timer's period in milliseconds.
  virtual uint32_t TimerPeriodMs() = 0;
  // A second descriptor for the host's loop to watch beside the first while it is not -1
  // (a file chooser waiting on another program): when it is readable, ServeEvents is
  // called too. It changes only within the window's own calls.
  virtual int32_t WatchDescriptor() { return -1; }
  // Whether the window's connection failed (the server went, or closed it): its
  // descriptor stays readable for ever with nothing to serve, so the host's loop lets go
  // of it at once. Only closing the window and opening it again brings the editor back.
  virtual bool Broken() = 0;

protected:
  ~IHostServedWindow() = default;
};

// The graphics object's served window, or null when its window layer runs its own loop.
inline IHostServedWindow* HostServedWindowOf(IGraphics* graphics)
{
  return dynamic_cast<IHostServedWindow*>(graphics);
}
