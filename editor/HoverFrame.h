// The hover frame of the editor's pop-up displays (the drop-down menus and the curve
// editor): a light grey fill over the control and, while the pointer is over it, a
// second fill and a grey outline. A control gets it by deriving from
// IHvHoverFramed<its base>, which follows the pointer and redraws the control on entry
// and exit; the control's Draw paints the frame last, over its own content.
#pragma once

#include "graphics/IControl.h"
#include "graphics/IGraphics.h"

#include <cstdint>

namespace Halvaren
{
template <class Base>
class IHvHoverFramed : public Base
{
public:
  using Base::Base;

  void OnMouseOver(int32_t, int32_t, const IMouseModifiers*) override { Follow(true); }
  void OnMouseOut() override { Follow(false); }
  bool Hovered() const { return hovered_; }

protected:
  // One layer of the fill at weight over the whole control.
  void DrawHoverFill(IGraphics* graphics, float weight) const
  {
    const IDrawBlend blend(IDrawBlend::kBlendNone, weight);
    graphics->FillRect(IArgbColor(100, 175, 175, 175), FrameRect(), &blend);
  }
  // Under the pointer, a layer of the fill and the outline; true when it drew them.
  bool DrawHoverFrame(IGraphics* graphics, float weight) const
  {
    if (!hovered_)
      return false;
    DrawHoverFill(graphics, weight);
    graphics->DrawRoundRect(IArgbColor(255, 125, 125, 125), FrameRect(), &this->blend_);
    return true;
  }

private:
  // The outline runs along the control's last column and row, inside its rectangle.
  IRectangle FrameRect() const
  {
    const IRectangle& r = this->rect_;
    return IRectangle(r.left, r.top, r.right - 1, r.bottom - 1);
  }
  void Follow(bool hovered)
  {
    hovered_ = hovered;
    this->redrawPending_ = true;
    this->SetDirty(true);
  }

  bool hovered_ = false;
};
} // namespace Halvaren
