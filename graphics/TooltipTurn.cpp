#include "graphics/TooltipTurn.h"

#include "graphics/IControl.h"
#include "graphics/IGraphics.h"

// Gives the turn's control's tooltip only while it waits to show: not shown or spent, nothing
// modal, index valid, text nonempty.
const char* TooltipTurn::AwaitingText(const IGraphics& graphics, bool modal) const
{
  if (shown_ || spent_ || modal || index_ < 0 || index_ >= graphics.NControls())
    return nullptr;
  const char* text = graphics.GetControl(index_)->GetTooltip();
  return text && *text ? text : nullptr;
}
