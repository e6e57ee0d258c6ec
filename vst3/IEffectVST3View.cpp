#include "vst3/IEffectVST3View.h"

#include "graphics/x11/HostServedWindow.h"
#include "graphics/IGraphics.h"
#include "vst3/IEffectVST3.h"

#include "pluginterfaces/gui/iplugview.h"

#include <atomic>
#include <cmath>
#include <cstring>

using namespace Steinberg;

namespace
{
// The window a graphics object opens: an X11 window for a layer the host's loop serves,
// else a Windows window.
FIDString PlatformTypeOf(IGraphics* graphics)
{
  return HostServedWindowOf(graphics) ? kPlatformTypeX11EmbedWindowID : kPlatformTypeHWND;
}

bool IsPlatformOf(IGraphics* graphics, FIDString type)
{
  return graphics && type && std::strcmp(type, PlatformTypeOf(graphics)) == 0;
}
} // namespace

#if SMTG_OS_LINUX
// What a view registers with the host's run loop: the connection's events and the redraw
// timer, passed to the served window until the view stops serving it. The run loop may
// hold it longer than the view: it is reference counted. A connection that fails takes
// both out of the loop at once, which would otherwise find its descriptor readable on
// every turn.
class ViewRunLoopClient final : public Linux::IEventHandler, public Linux::ITimerHandler
{
public:
  ViewRunLoopClient(IHostServedWindow* window, IEffectVST3View* view) : window_(window), view_(view) {}
  void Stop()
  {
    window_ = nullptr;
    view_ = nullptr;
  }

  void PLUGIN_API onFDIsSet(Linux::FileDescriptor) SMTG_OVERRIDE { Serve(&IHostServedWindow::ServeEvents); }
  void PLUGIN_API onTimer() SMTG_OVERRIDE { Serve(&IHostServedWindow::ServeTimer); }

  tresult PLUGIN_API queryInterface(const TUID iid, void** obj) SMTG_OVERRIDE
  {
    if (FUnknownPrivate::iidEqual(iid, Linux::IEventHandler::iid) || FUnknownPrivate::iidEqual(iid, FUnknown::iid))
    {
      addRef();
      *obj = static_cast<Linux::IEventHandler*>(this);
      return kResultOk;
    }
    if (FUnknownPrivate::iidEqual(iid, Linux::ITimerHandler::iid))
    {
      addRef();
      *obj = static_cast<Linux::ITimerHandler*>(this);
      return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
  }
  uint32 PLUGIN_API addRef() SMTG_OVERRIDE { return ++references_; }
  uint32 PLUGIN_API release() SMTG_OVERRIDE
  {
    const uint32 left = --references_;
    if (left == 0)
      delete this;
    return left;
  }

private:
  void Serve(void (IHostServedWindow::*serve)())
  {
    if (!window_)
      return;
    // Stopping lets go of the loop's references and the view's: this call holds its own.
    addRef();
    (window_->*serve)();
    if (window_ && window_->Broken() && view_)
      view_->StopServing();
    else if (view_)
      view_->FollowWatch();
    release();
  }

  IHostServedWindow* window_;
  IEffectVST3View* view_;
  std::atomic<uint32> references_{1};
};
#else
class ViewRunLoopClient
{
};
#endif

IEffectVST3View::IEffectVST3View(IEffectVST3* plug) : plug_(plug)
{
  if (plug_)
    plug_->addRef();
}

IEffectVST3View::~IEffectVST3View()
{
  StopServing();
  if (plug_)
  {
    // Every view the plug-in knows goes with it: the plug-in never reaches a view that may
    // be gone, and a new createView gives it one again.
    plug_->ForgetViews();
    plug_->release();
  }
}

tresult PLUGIN_API IEffectVST3View::isPlatformTypeSupported(FIDString type)
{
  return plug_ && IsPlatformOf(plug_->GetGraphics(), type) ? kResultTrue : kResultFalse;
}

tresult PLUGIN_API IEffectVST3View::attached(void* parent, FIDString type)
{
  IGraphics* graphics = plug_ ? plug_->GetGraphics() : nullptr;
  // Only a window of the layer's own kind can hold the editor; an editor whose window could
  // not be made, or that nothing would serve, is not open, so the plug-in is not told that
  // it is.
  if (!IsPlatformOf(graphics, type))
    return kResultFalse;
  // The window opens at the scale that applies now, the size getSize answered.
  plug_->FollowEditorScale();
  if (!graphics->OpenWindow(parent))
    return kResultFalse;
  if (!StartServing())
  {
    graphics->CloseWindow();
    return kResultFalse;
  }
  systemWindow = parent;
  knownSize_ = ViewRect(0, 0, graphics->DeviceWidth(), graphics->DeviceHeight());
  plug_->OnEditorOpen();
  return kResultOk;
}

tresult PLUGIN_API IEffectVST3View::removed()
{
  if (IGraphics* graphics = plug_ ? plug_->GetGraphics() : nullptr)
  {
    plug_->OnEditorClose();
    // The run loop lets go of the connection before it closes.
    StopServing();
    graphics->CloseWindow();
  }
  systemWindow = nullptr;
  return kResultOk;
}

namespace
{
// The editor's size in device pixels: an open window's as it is, a closed one's at the
// scale that applies now (the scale the window will open at).
bool EditorSize(IEffectVST3* plug, ViewRect& size)
{
  IGraphics* graphics = plug ? plug->GetGraphics() : nullptr;
  if (!graphics)
    return false;
  if (!graphics->WindowIsOpen())
    plug->FollowEditorScale();
  size = ViewRect(0, 0, graphics->DeviceWidth(), graphics->DeviceHeight());
  return true;
}
} // namespace

tresult PLUGIN_API IEffectVST3View::getSize(ViewRect* size)
{
  ViewRect editor;
  if (!size || !EditorSize(plug_, editor))
    return kResultFalse;
  *size = isAttached() ? knownSize_ : editor;
  return kResultOk;
}

tresult PLUGIN_API IEffectVST3View::checkSizeConstraint(ViewRect* proposed)
{
  ViewRect editor;
  if (!proposed || !EditorSize(plug_, editor))
    return kResultFalse;
  proposed->right = proposed->left + editor.getWidth();
  proposed->bottom = proposed->top + editor.getHeight();
  return kResultTrue;
}

tresult PLUGIN_API IEffectVST3View::setContentScaleFactor(ScaleFactor factor)
{
  if (!std::isfinite(factor))
    return kInvalidArgument;
  if (!plug_ || !plug_->GetGraphics())
    return kResultFalse;
  plug_->SetHostContentScale(factor);
  return kResultTrue;
}

tresult PLUGIN_API IEffectVST3View::onSize(ViewRect* newSize)
{
  if (!newSize)
    return kResultOk;
  rect = *newSize;
  if (expectingResize_)
  {
    expectingResize_ = false;
    if (plug_)
      plug_->OnEditorResized();
  }
  return kResultOk;
}

bool IEffectVST3View::StartServing()
{
  IHostServedWindow* window = HostServedWindowOf(plug_ ? plug_->GetGraphics() : nullptr);
  if (!window)
    return true;
#if SMTG_OS_LINUX
  StopServing();
  // The frame's run loop, else the one the host offers through its application object.
  auto runLoopOf = [](FUnknown* offerer) {
    Linux::IRunLoop* loop = nullptr;
    if (!offerer || offerer->queryInterface(Linux::IRunLoop::iid, reinterpret_cast<void**>(&loop)) != kResultOk)
      return static_cast<Linux::IRunLoop*>(nullptr);
    return loop;
  };
  Linux::IRunLoop* loop = runLoopOf(plugFrame);
  if (!loop)
    loop = runLoopOf(plug_->getHostContext());
  if (!loop)
    return false;
  runLoop_ = loop;
  runLoopClient_ = new ViewRunLoopClient(window, this);
  const bool events = loop->registerEventHandler(runLoopClient_, window->EventDescriptor()) == kResultOk;
  const bool timer = events && loop->registerTimer(runLoopClient_, window->TimerPeriodMs()) == kResultOk;
  if (!timer)
  {
    StopServing();
    return false;
  }
  return true;
#else
  return false;
#endif
}

void IEffectVST3View::StopServing()
{
#if SMTG_OS_LINUX
  if (!runLoop_)
    return;
  auto* loop = static_cast<Linux::IRunLoop*>(runLoop_);
  DropWatch();
  runLoopClient_->Stop();
  // Unregistering what was never registered is a failure the host reports; nothing more.
  loop->unregisterTimer(runLoopClient_);
  loop->unregisterEventHandler(runLoopClient_);
  runLoopClient_->release();
  runLoopClient_ = nullptr;
  runLoop_ = nullptr;
  loop->release();
#endif
}

void IEffectVST3View::FollowWatch()
{
#if SMTG_OS_LINUX
  IHostServedWindow* window = HostServedWindowOf(plug_ ? plug_->GetGraphics() : nullptr);
  const int32 fd = window && runLoop_ ? window->WatchDescriptor() : -1;
  if (fd == watchFd_)
    return;
  DropWatch();
  if (fd < 0)
    return;
  // A client of its own: the run loop takes one descriptor per handler, and letting go of
  // it leaves the connection's registration alone.
  auto* loop = static_cast<Linux::IRunLoop*>(runLoop_);
  watchClient_ = new ViewRunLoopClient(window, this);
  if (loop->registerEventHandler(watchClient_, fd) == kResultOk)
    watchFd_ = fd;
  else
    DropWatch();
#endif
}

void IEffectVST3View::DropWatch()
{
#if SMTG_OS_LINUX
  if (!watchClient_)
    return;
  watchClient_->Stop();
  if (watchFd_ >= 0)
    static_cast<Linux::IRunLoop*>(runLoop_)->unregisterEventHandler(watchClient_);
  watchClient_->release();
  watchClient_ = nullptr;
  watchFd_ = -1;
#endif
}
