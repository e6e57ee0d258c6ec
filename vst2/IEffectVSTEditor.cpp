// IEffectVST's editor: the editor opcodes and the rectangle the host reads the editor's
// size from, in the device pixels of the scale that applies. A window layer that the
// host's loop serves (X11) is served from the host's idle calls: its waiting events each
// time, its redraw tick once a period has passed.
#include "vst2/IEffectVST.h"

#include "graphics/x11/HostServedWindow.h"
#include "graphics/IGraphics.h"

#include <chrono>

std::optional<VstIntPtr> IEffectVST::DispatchEditor(VstInt32 opcode, VstInt32, VstIntPtr, void* ptr, float)
{
  switch (opcode)
  {
  case effEditGetRect:
    if (!ptr || !GetGraphics())
      return 0;
    // A closed editor answers the size it will open at.
    if (!GetGraphics()->WindowIsOpen())
    {
      FollowEditorScale();
      EditRectFromGraphics();
    }
    *static_cast<ERect**>(ptr) = &editRect_;
    return 1;
  case effEditOpen: {
    IGraphics* graphics = GetGraphics();
    if (!graphics)
      return 0;
    // The window opens at the scale that applies now, the size effEditGetRect answered.
    FollowEditorScale();
    EditRectFromGraphics();
    // An editor whose window could not be made is not open: the plug-in is not told so.
    if (!graphics->OpenWindow(ptr))
      return 0;
    lastEditorTickMs_ = -1;
    OnEditorOpen();
    return 1;
  }
  case effEditIdle: {
    IHostServedWindow* window = HostServedWindowOf(GetGraphics());
    if (!window || !GetGraphics()->WindowIsOpen())
      return 0;
    window->ServeEvents();
    const int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now().time_since_epoch())
                            .count();
    if (lastEditorTickMs_ < 0 || now - lastEditorTickMs_ >= int64_t(window->TimerPeriodMs()))
    {
      lastEditorTickMs_ = now;
      window->ServeTimer();
    }
    return 1;
  }
  case effEditClose: {
    IGraphics* graphics = GetGraphics();
    if (!graphics)
      return 0;
    OnEditorClose();
    graphics->CloseWindow();
    return 1;
  }
  default:
    return std::nullopt;
  }
}

void IEffectVST::AttachGraphics(IGraphics* graphics)
{
  if (!graphics)
    return;
  IEffectBase::AttachGraphics(graphics);
  effect_.flags |= effFlagsHasEditor;
  EditRectFromGraphics();
}

// The host reads the editor's size through effEditGetRect. An open editor whose size
// changed (its scale did) asks the host to fit its window to the device size: hosts that
// cannot answer 0 and keep their window, which then shows the editor's top left.
void IEffectVST::ResizeEditor(int width, int height)
{
  IGraphics* graphics = GetGraphics();
  if (!graphics)
    return;
  EditRectFromGraphics();
  if (graphics->WindowIsOpen())
    CallHost(audioMasterSizeWindow, width, height);
  OnEditorResized();
}

void IEffectVST::EditRectFromGraphics()
{
  const IGraphics* graphics = GetGraphics();
  editRect_.top = 0;
  editRect_.left = 0;
  editRect_.bottom = static_cast<VstInt16>(graphics->DeviceHeight());
  editRect_.right = static_cast<VstInt16>(graphics->DeviceWidth());
}
