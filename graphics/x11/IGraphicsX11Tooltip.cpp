// The X11 window layer's tooltips. X has no hover of its own: every move without a button
// over the editor restarts the wait, and the redraw timer shows the tip once the pointer
// has rested as long as a Windows tooltip waits. The tip is a window of the screen's own
// (override-redirect: no window manager frames or moves it) drawn by the editor.
#include "graphics/x11/IGraphicsX11Internal.h"

#include "graphics/IControl.h"
#include "graphics/pix/PIX_Bitmap.h"

#include <chrono>

using namespace x11layer;

namespace
{
// The tip's look: the editor's label font, white on a dark box with a grey edge.
constexpr int32_t kTipPadding = 3;
constexpr int32_t kTipTextSize = 13;
// The tip shows this far below the pointer, clear of the pointer's shape.
constexpr int32_t kTipBelowPointer = 20;
} // namespace

int64_t IGraphicsX11::NowMs()
{
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

IRectangle IGraphicsX11::PlaceTooltip(int32_t x, int32_t y, int32_t w, int32_t h, int32_t screenW, int32_t screenH,
                                      const DrawScale& scale)
{
  int32_t left = x, top = y + scale.Length(kTipBelowPointer);
  if (top + h > screenH)
    top = y - h - 2;
  if (left + w > screenW)
    left = screenW - w;
  if (left < 0)
    left = 0;
  if (top < 0)
    top = 0;
  return IRectangle(left, top, left + w, top + h);
}

const char* IGraphicsX11::TooltipText() const
{
  const int32_t index = tooltipTurn_.Index();
  if (!TooltipShown() || index < 0 || index >= controls_.GetCount())
    return "";
  return controls_.Get(index)->GetTooltip();
}

void IGraphicsX11::FollowTooltipTo(int32_t index)
{
  if (index == tooltipTurn_.Index())
    return;
  HideTooltip();
  tooltipTurn_.Follow(index);
}

void IGraphicsX11::TooltipSeesMove(int32_t x, int32_t y, int32_t rootX, int32_t rootY)
{
  FollowTooltipTo(FindTarget(x, y, false));
  restX_ = x;
  restY_ = y;
  restRootX_ = rootX;
  restRootY_ = rootY;
  lastMoveMs_ = NowMs();
  // Until the tip shows, every move starts the wait for the pointer to rest again.
  if (tipTimedOut_)
  {
    restAwaited_ = true;
    restMs_ = kTooltipInitialMs;
  }
  else if (tooltipTurn_.AwaitingText(*this, modalDepth_ > 0))
  {
    restAwaited_ = true;
    restMs_ = kTooltipRestMs;
  }
}

void IGraphicsX11::TooltipTick()
{
  if (!window_)
    return;
  const int64_t now = NowMs();
  if (tipMapped_ && now - tipShownMs_ >= int64_t(kTooltipShowMs))
  {
    // Shown its time: it hides, and this turn's tip has shown.
    MapTooltip(false);
    tipTimedOut_ = true;
    restAwaited_ = false;
    return;
  }
  if (!restAwaited_ || now - lastMoveMs_ < int64_t(restMs_))
    return;
  restAwaited_ = false;
  ShowTooltip();
}

void IGraphicsX11::ShowTooltip()
{
  // The pointer may rest on another control than the tip's (one that appeared under it,
  // say): nothing shows then, nor for a control without a tip.
  const int32_t index = tooltipTurn_.Index();
  if (!window_ || modalDepth_ > 0 || FindTarget(restX_, restY_, false) != index)
    return;
  const char* text = tooltipTurn_.AwaitingText(*this, false);
  if (tipTimedOut_ && tooltipTurn_.Shown())
    text = controls_.Get(index)->GetTooltip();
  if (!text || !*text)
    return;
  Connection& x = *connection_;
  xcb_connection_t* c = x.c;
  if (!tipWindow_)
  {
    tipWindow_ = xcb_generate_id(c);
    const uint32_t values[] = {XCB_NONE, 0, 1, XCB_EVENT_MASK_EXPOSURE, x.colormap};
    xcb_create_window(c, 24, tipWindow_, x.screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, x.visual,
                      XCB_CW_BACK_PIXMAP | XCB_CW_BORDER_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK |
                          XCB_CW_COLORMAP,
                      values);
    // What the window is, for compositors that treat tooltips in their own way.
    const xcb_atom_t type = x.Atom("_NET_WM_WINDOW_TYPE"), tooltip = x.Atom("_NET_WM_WINDOW_TYPE_TOOLTIP");
    if (type && tooltip)
      xcb_change_property(c, XCB_PROP_MODE_REPLACE, tipWindow_, type, XCB_ATOM_ATOM, 32, 1, &tooltip);
    // The pointer goes through the tip to the editor beneath, as through a Windows tooltip:
    // a move onto it is a move over the control, not a leave. A server without the shape
    // extension leaves the tip solid, and such a move hides it.
    const xcb_query_extension_reply_t* shape = xcb_get_extension_data(c, &xcb_shape_id);
    if (shape && shape->present)
      xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED, tipWindow_, 0, 0, 0,
                           nullptr);
  }
  int32_t w = 0, h = 0;
  DrawTooltip(text, w, h);
  const IRectangle at = PlaceTooltip(restRootX_, restRootY_, w, h, x.screen->width_in_pixels,
                                     x.screen->height_in_pixels, GetScale());
  const uint32_t geometry[] = {uint32_t(at.left), uint32_t(at.top), uint32_t(w), uint32_t(h), XCB_STACK_MODE_ABOVE};
  xcb_configure_window(c, tipWindow_,
                       XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                           XCB_CONFIG_WINDOW_HEIGHT | XCB_CONFIG_WINDOW_STACK_MODE,
                       geometry);
  // Drawn at once as well as on its exposure: a server with backing store may not expose it.
  MapTooltip(true);
  PutRequests(tipWindow_, tipBitmap_.get(), IRectangle(0, 0, w, h));
  Flush();
  tooltipTurn_.SetShown(true);
  tipTimedOut_ = false;
  tipShownMs_ = NowMs();
}

void IGraphicsX11::DrawTooltip(const char* text, int32_t& w, int32_t& h)
{
  ITextStyle style("Arial", kTipTextSize, IArgbColor(255, 255, 255, 255), ITextStyle::kAlignLeft,
                   ITextStyle::kQualityNonAntialiased);
  IRectangle measured(0, 0, 0, 0);
  MeasureText(&style, text, &measured);
  // A line of text high however the text measures, and as wide as it measures; laid out in
  // layout pixels, drawn at the editor's scale.
  const int32_t textW = measured.W() > 0 ? measured.W() : 0;
  const int32_t textH = measured.H() > kTipTextSize ? measured.H() : kTipTextSize;
  const int32_t layoutW = textW + 2 * (kTipPadding + 1), layoutH = textH + 2 * (kTipPadding + 1);
  const DrawScale& scale = GetScale();
  w = scale.Length(layoutW);
  h = scale.Length(layoutH);
  if (!tipBitmap_)
    tipBitmap_ = std::make_unique<PIX_MemBitmap>();
  tipBitmap_->DoResize(w, h);
  popup::Panel(tipBitmap_.get(), scale, layoutW, layoutH, IArgbColor(255, 32, 32, 32), IArgbColor(255, 125, 125, 125));
  IRectangle area(kTipPadding + 1, kTipPadding + 1, layoutW - kTipPadding - 1, layoutH - kTipPadding - 1);
  DrawTextInto(tipBitmap_.get(), &style, text, &area, false);
}

void IGraphicsX11::HideTooltip()
{
  restAwaited_ = false;
  if (!tooltipTurn_.Shown())
    return;
  if (tipMapped_)
    MapTooltip(false);
  tipTimedOut_ = false;
  tooltipTurn_.SetShown(false);
}

void IGraphicsX11::MapTooltip(bool shown)
{
  if (shown)
    xcb_map_window(connection_->c, tipWindow_);
  else
    xcb_unmap_window(connection_->c, tipWindow_);
  tipMapped_ = shown;
  // Shown or hidden by the time the host's loop goes on: a tip must never linger over a
  // menu or a window the host raises next.
  connection_->Sync();
}

void IGraphicsX11::DestroyTooltipWindow()
{
  if (tipWindow_ && connection_)
    xcb_destroy_window(connection_->c, tipWindow_);
  tipWindow_ = 0;
  tipMapped_ = false;
  tipTimedOut_ = false;
  restAwaited_ = false;
  tooltipTurn_.Forget();
}

void IGraphicsX11::BeginModal()
{
  IGraphics::BeginModal();
  if (modalDepth_++ > 0)
    return;
  HideTooltip();
  // The control has had its turn: after the loop its tip comes back only once the pointer
  // has moved to another control (or out of the editor) and back.
  tooltipTurn_.Spend();
}

void IGraphicsX11::EndModal()
{
  if (modalDepth_ > 0)
    --modalDepth_;
}
