#include "vst3/IEffectVST3View.h"

#include "graphics/IGraphics.h"
#include "vst3/IEffectVST3.h"

#include "pluginterfaces/gui/iplugview.h"

#include <cstring>

using namespace Steinberg;

namespace
{
bool IsHwnd(FIDString type) { return type && std::strcmp(type, kPlatformTypeHWND) == 0; }
} // namespace

IEffectVST3View::IEffectVST3View(IEffectVST3* plug) : plug_(plug)
{
  if (plug_)
    plug_->addRef();
}

IEffectVST3View::~IEffectVST3View()
{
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
  return plug_ && plug_->GetGraphics() && IsHwnd(type) ? kResultTrue : kResultFalse;
}

tresult PLUGIN_API IEffectVST3View::attached(void* parent, FIDString type)
{
  IGraphics* graphics = plug_ ? plug_->GetGraphics() : nullptr;
  // Only a Windows window can hold the editor; an editor whose window could not be made is
  // not open, so the plug-in is not told that it is.
  if (!graphics || !IsHwnd(type))
    return kResultFalse;
  if (!graphics->OpenWindow(parent))
    return kResultFalse;
  systemWindow = parent;
  plug_->OnEditorOpen();
  return kResultOk;
}

tresult PLUGIN_API IEffectVST3View::removed()
{
  if (IGraphics* graphics = plug_ ? plug_->GetGraphics() : nullptr)
  {
    plug_->OnEditorClose();
    graphics->CloseWindow();
  }
  systemWindow = nullptr;
  return kResultOk;
}

tresult PLUGIN_API IEffectVST3View::getSize(ViewRect* size)
{
  IGraphics* graphics = plug_ ? plug_->GetGraphics() : nullptr;
  if (!graphics || !size)
    return kResultFalse;
  *size = ViewRect(0, 0, graphics->Width(), graphics->Height());
  return kResultOk;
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
