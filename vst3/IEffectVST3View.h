// The editor view a VST 3 host attaches to a window of its own. The editor and its controls
// live inside the plug-in from construction on; the view only opens and closes the editor's
// window in the host's window and reports the editor's size: fixed at each scale, in the
// device pixels of the scale that applies (the host's content scale among its sources). A window layer that the
// host's loop serves (X11) gets its events and timer from the run loop of the view's frame,
// or the host application's where the frame offers none: each view registers its own, so
// that every open editor is served, until the view closes or the window's connection
// fails.
#pragma once

#include "public.sdk/source/common/pluginview.h"

#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"

#include <cstdint>

class IEffectVST3;
class ViewRunLoopClient;

class IEffectVST3View : public Steinberg::CPluginView, public Steinberg::IPlugViewContentScaleSupport
{
public:
  // Holds one reference on the plug-in for its whole life.
  explicit IEffectVST3View(IEffectVST3* plug);
  ~IEffectVST3View() override;

  Steinberg::tresult PLUGIN_API isPlatformTypeSupported(Steinberg::FIDString type) SMTG_OVERRIDE;
  Steinberg::tresult PLUGIN_API attached(void* parent, Steinberg::FIDString type) SMTG_OVERRIDE;
  Steinberg::tresult PLUGIN_API removed() SMTG_OVERRIDE;
  Steinberg::tresult PLUGIN_API getSize(Steinberg::ViewRect* size) SMTG_OVERRIDE;
  Steinberg::tresult PLUGIN_API onSize(Steinberg::ViewRect* newSize) SMTG_OVERRIDE;
  // The editor has one size at each scale: any rectangle asked for becomes that size.
  Steinberg::tresult PLUGIN_API checkSizeConstraint(Steinberg::ViewRect* proposed) SMTG_OVERRIDE;
  // The host's scale for the editor, at any time the view lives: the nearest drawn scale
  // (1.0 up to 3.0 as 100, 150 or 200 %, held there outside); a factor that is not a
  // number is refused. An attached view whose size changes asks the host to resize it.
  Steinberg::tresult PLUGIN_API setContentScaleFactor(ScaleFactor factor) SMTG_OVERRIDE;

  OBJ_METHODS(IEffectVST3View, CPluginView)
  DEFINE_INTERFACES
    DEF_INTERFACE(IPlugViewContentScaleSupport)
  END_DEFINE_INTERFACES(CPluginView)
  REFCOUNT_METHODS(CPluginView)

  // The plug-in asks the host to resize this view; the host's next onSize answers it.
  void ExpectResize() { expectingResize_ = true; }
  // The size an attached view answers from now on: the host heard of it.
  void SetKnownSize(const Steinberg::ViewRect& size) { knownSize_ = size; }
  Steinberg::IPlugFrame* Frame() const { return plugFrame; }

  // Takes the served window's connection and timer out of the run loop.
  void StopServing();
  // After each call the run loop made: registers the window's second descriptor while it
  // has one (a file chooser's), and takes it out again once it has none.
  void FollowWatch();

private:
  // Hands the served window's connection and timer to the host's run loop; false when
  // neither the frame nor the host application offers one, or it refuses them.
  bool StartServing();

  IEffectVST3* plug_;
  bool expectingResize_ = false;
  // The size the host knows the attached view at: the window's when it opened, then each
  // size the plug-in asked for once the host has answered. A host compares the size a
  // request asks for with it, and fits its window only where they differ; a host that
  // sizes the view otherwise (onSize) changes nothing of it.
  Steinberg::ViewRect knownSize_;
  // The run loop serving the open window, and what it calls (null while none does).
  Steinberg::FUnknown* runLoop_ = nullptr;
  ViewRunLoopClient* runLoopClient_ = nullptr;
  // The client watching the window's second descriptor, and the descriptor (-1: none).
  void DropWatch();
  ViewRunLoopClient* watchClient_ = nullptr;
  int32_t watchFd_ = -1;
};
