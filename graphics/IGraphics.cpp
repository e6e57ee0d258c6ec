#include "graphics/IGraphics.h"

#include <algorithm>

#include "graphics/ModuleCache.h"

#include "graphics/IControl.h"
#include "graphics/pix/PIX_Draw.h"
// The graphics object calls the plug-in base it belongs to (parameter values, edits, host
// menus); the base reaches back only through IGraphics's pure virtual operations.
#include "plugin/IEffectBase.h"

namespace
{
// ---- The module-wide bitmap cache: decoded once per module, shared by every instance.

struct CachedBitmap
{
  int32_t resourceId;
  PIX_IBitmap* bitmap; // owned; null records a load that failed
};

Mutex gBitmapCacheLock;
TypedPtrList<CachedBitmap> gBitmapCache;

// The first entry for the id, or null. Called under the cache lock.
CachedBitmap* FindCached(int32_t resourceId)
{
  for (int i = 0; i < gBitmapCache.GetCount(); ++i)
  {
    CachedBitmap* entry = gBitmapCache.Get(i);
    if (entry->resourceId == resourceId)
      return entry;
  }
  return nullptr;
}

const IMouseModifiers kNoModifiers;

const IMouseModifiers& Modifiers(const IMouseModifiers* modifiers)
{
  return modifiers ? *modifiers : kNoModifiers;
}
} // namespace

void IGraphics::EmptyBitmapCache()
{
  EmptyModuleCache(gBitmapCacheLock, gBitmapCache, &CachedBitmap::bitmap);
}

int32_t IGraphics::BitmapCacheEntries()
{
  MutexLock lock(gBitmapCacheLock);
  return gBitmapCache.GetCount();
}

IBitmapStrip IGraphics::LoadBitmapStrip(int32_t resourceId, const char* name, int32_t frameCount)
{
  PIX_IBitmap* bitmap = nullptr;
  {
    MutexLock lock(gBitmapCacheLock);
    if (CachedBitmap* entry = FindCached(resourceId))
      bitmap = entry->bitmap;
  }
  if (!bitmap)
  {
    // Decoding runs outside the lock so that other instances can find their strips.
    PIX_IBitmap* loaded = LoadPlatformBitmap(resourceId, name ? name : "");
    MutexLock lock(gBitmapCacheLock);
    CachedBitmap* entry = FindCached(resourceId);
    if (entry && entry->bitmap)
    {
      // Another instance decoded the same image meanwhile: share the one in the cache.
      delete loaded;
      bitmap = entry->bitmap;
    }
    else if (entry)
    {
      // A failed load is remembered in place, so that a later success is found by the
      // next lookup instead of hiding behind the failed entry.
      entry->bitmap = loaded;
      bitmap = loaded;
    }
    else
    {
      gBitmapCache.Add(new CachedBitmap{resourceId, loaded});
      bitmap = loaded;
    }
  }

  IBitmapStrip strip;
  strip.bitmap = bitmap;
  strip.width = bitmap ? bitmap->GetWidth() : 0;
  strip.height = bitmap ? bitmap->GetHeight() : 0;
  strip.frameCount = frameCount;
  strip.framesHorizontal = false;
  strip.resourceId = resourceId;
  return strip;
}

int32_t IGraphics::ScaledResourceId(int32_t resourceId, int32_t percent)
{
  return resourceId + (percent == 150 ? kScaledIdOffset150 : percent == 200 ? kScaledIdOffset200 : 0);
}

namespace
{
// The strip's frames at the scale, each made from the 100 % frame by repeating pixels:
// device pixel (x, y) of a frame shows the layout pixel that covers it. For a module
// without images at that scale; the drawn images are sharper.
PIX_IBitmap* RepeatPixels(PIX_IBitmap* source, const IBitmapStrip& strip, const DrawScale& scale)
{
  const int32_t frames = strip.frameCount > 0 ? strip.frameCount : 1;
  const int32_t frameH = strip.height / frames;
  const int32_t w = scale.Length(strip.width), fh = scale.Length(frameH);
  if (w <= 0 || fh <= 0 || int64_t(fh) * frames > PIX_MAX_BITMAP_SIZE || w > PIX_MAX_BITMAP_SIZE)
    return nullptr;
  auto* out = new PIX_MemBitmap(w, fh * frames);
  PIX_Pixel* to = out->GetBits();
  const PIX_Pixel* from = source->GetBits();
  if (!to || !from)
  {
    delete out;
    return nullptr;
  }
  const int32_t toSpan = out->GetRowSpan(), fromSpan = source->GetRowSpan();
  const int32_t sourceH = source->GetHeight();
  for (int32_t f = 0; f < frames; ++f)
    for (int32_t y = 0; y < fh; ++y)
    {
      int32_t sy = f * frameH + std::min(scale.ToLayout(y), frameH - 1);
      if (source->IsFlipped())
        sy = sourceH - 1 - sy;
      const PIX_Pixel* row = from + ptrdiff_t(sy) * fromSpan;
      PIX_Pixel* dest = to + ptrdiff_t(f * fh + y) * toSpan;
      for (int32_t x = 0; x < w; ++x)
        dest[x] = row[std::min(scale.ToLayout(x), strip.width - 1)];
    }
  return out;
}
} // namespace

PIX_IBitmap* IGraphics::ScaledBitmap(const IBitmapStrip& strip) const
{
  if (scale_.IsOne() || !strip.bitmap || strip.resourceId == 0)
    return scale_.IsOne() ? strip.bitmap : nullptr;
  const int32_t id = ScaledResourceId(strip.resourceId, scale_.percent);
  {
    MutexLock lock(gBitmapCacheLock);
    if (CachedBitmap* entry = FindCached(id); entry && entry->bitmap)
      return entry->bitmap;
  }
  const int32_t frames = strip.frameCount > 0 ? strip.frameCount : 1;
  PIX_IBitmap* loaded = const_cast<IGraphics*>(this)->LoadPlatformBitmap(id, ".png");
  // Only an image of exactly the scaled size lines up with the layout; any other is
  // replaced by the 100 % one's pixels repeated.
  if (loaded && (loaded->GetWidth() != scale_.Length(strip.width) ||
                 loaded->GetHeight() != scale_.Length(strip.height / frames) * frames))
  {
    delete loaded;
    loaded = nullptr;
  }
  if (!loaded)
    loaded = RepeatPixels(strip.bitmap, strip, scale_);
  if (!loaded)
    return nullptr;
  MutexLock lock(gBitmapCacheLock);
  CachedBitmap* entry = FindCached(id);
  if (entry && entry->bitmap)
  {
    delete loaded;
    return entry->bitmap;
  }
  if (entry)
    entry->bitmap = loaded;
  else
    gBitmapCache.Add(new CachedBitmap{id, loaded});
  return loaded;
}

int32_t IGraphics::ScreenScalePercent() { return 0; }

void IGraphics::SetDrawScale(int32_t percent)
{
  const DrawScale next(percent);
  if (next.percent == scale_.percent)
    return;
  scale_ = next;
  // Text styles keep the font of the scale they last drew at; each finds its new one.
  CreateDrawBitmaps();
  for (int32_t i = 0; i < controls_.GetCount(); ++i)
    controls_.Get(i)->SetDirty(false);
}

// ---- Life cycle

IGraphics::IGraphics(IEffectBase* plug, int32_t width, int32_t height, int32_t fps)
    : plug_(plug), width_(width), height_(height), fps_(fps)
{
}

IGraphics::~IGraphics()
{
  // No host call from here: the plug-in deletes its graphics object while it is itself
  // being destroyed.
  delete keyCatcher_;
  keyCatcher_ = nullptr;
  DeleteAllControls();
  delete drawBitmap_;
  drawBitmap_ = nullptr;
  delete scratchBitmap_;
  scratchBitmap_ = nullptr;
  controls_.FreeStorage();
}

void IGraphics::CreateDrawBitmaps()
{
  delete drawBitmap_;
  delete scratchBitmap_;
  drawBitmap_ = new PIX_SysBitmap(DeviceWidth(), DeviceHeight());
  scratchBitmap_ = new PIX_MemBitmap();
}

void IGraphics::Resize(int32_t width, int32_t height)
{
  width_ = width;
  height_ = height;
  EndOpenEdit();
  ResetMouse();
  mouseOver_ = -1;
  DeleteAllControls();
  CreateDrawBitmaps();
  // The host sizes its window in device pixels.
  if (plug_)
    plug_->ResizeEditor(DeviceWidth(), DeviceHeight());
}

void IGraphics::AttachBackground(IControl* control)
{
  controls_.Insert(0, control);
}

int32_t IGraphics::AttachControl(IControl* control)
{
  controls_.Add(control);
  return controls_.GetCount() - 1;
}

void IGraphics::DeleteAllControls()
{
  for (int i = controls_.GetCount() - 1; i >= 0; --i)
    delete controls_.Get(i);
  controls_.Clear(false);
  capture_ = -1;
  mouseOver_ = -1;
}

uint32_t IGraphics::TimerPeriod(double fps)
{
  // A rate of 0, a negative one or one above 1000 would give no usable period.
  if (!(fps >= 1.0))
    return 1000;
  const double period = 1000.0 / fps;
  return period < 1.0 ? 1u : static_cast<uint32_t>(period);
}

// ---- Values from the plug-in

void IGraphics::UpdateParamControls(int32_t paramIndex, double value, bool isNormalized)
{
  if (!isNormalized)
  {
    const ParamRecord* param = plug_ ? plug_->GetParam(paramIndex) : nullptr;
    if (!param)
      return; // a plain value without its parameter cannot be normalised
    value = param->GetNormalized(value);
  }
  for (int i = 0; i < controls_.GetCount(); ++i)
  {
    IControl* control = controls_.Get(i);
    if (control->ParamIdx() == paramIndex)
      control->TakeValueFromPlugIn(value);
    for (int32_t a = 0; a < control->NAuxParams(); ++a)
    {
      if (control->GetAuxParam(a)->paramIndex == paramIndex)
      {
        control->TakeAuxValueFromPlugIn(a, value);
        break;
      }
    }
  }
}

// ---- Painting

bool IGraphics::Draw(const IRectangle& updateRect)
{
  if (controls_.GetCount() == 0)
    return true;
  drawRect_ = updateRect;
  for (int i = 0; i < controls_.GetCount(); ++i)
  {
    IControl* control = controls_.Get(i);
    if (!control->IsHidden() && updateRect.DrawsControl(control->GetRect()))
      control->Draw(this);
    control->SetClean();
  }
  return DrawScreen(updateRect);
}

void IGraphics::BeginTick()
{
  if (plug_)
    plug_->OnEditorTick();
}

bool IGraphics::CollectDirty(IRectangle& dirty)
{
  bool any = false;
  for (int32_t i = 0; i < controls_.GetCount(); ++i)
  {
    IControl* control = controls_.Get(i);
    if (control->IsDirty())
    {
      dirty.Unite(control->GetRect());
      any = true;
    }
  }
  return any;
}

bool IGraphics::DrawBitmap(const IBitmapStrip& strip, const IRectangle& dest, int32_t srcX, int32_t srcY,
                           const IDrawBlend* blend)
{
  const IRectangle& area = drawRect_;
  if (dest.Empty() || area.Empty() || !(dest.right >= area.left && dest.left < area.right &&
                                        dest.bottom >= area.top && dest.top < area.bottom))
    return true;
  const PIX_BlendMode mode = static_cast<PIX_BlendMode>(IDrawBlend::PixMode(blend));
  if (scale_.IsOne())
  {
    const IRectangle clip(dest.left > area.left ? dest.left : area.left, dest.top > area.top ? dest.top : area.top,
                          dest.right < area.right ? dest.right : area.right,
                          dest.bottom < area.bottom ? dest.bottom : area.bottom);
    const int32_t source[4] = {srcX + clip.left - dest.left, srcY + clip.top - dest.top,
                               srcX + clip.right - dest.left, srcY + clip.bottom - dest.top};
    PIX_Blit(drawBitmap_, strip.bitmap, clip.left, clip.top, source, IDrawBlend::PixAlpha(blend), mode);
    return true;
  }
  PIX_IBitmap* bitmap = ScaledBitmap(strip);
  if (!bitmap)
    return true;
  // The source position in device pixels: a frame starts where the scaled image's frame
  // does, and what lies inside a frame scales like any layout length.
  const int32_t frameH = strip.FrameHeight();
  const int32_t frame = !strip.framesHorizontal && frameH > 0 && srcY >= 0 ? srcY / frameH : 0;
  const int32_t within = srcY - frame * frameH;
  const int32_t deviceFrameH = scale_.Length(frameH);
  const int32_t dSrcX = scale_.ToDevice(srcX), dSrcY = frame * deviceFrameH + scale_.ToDevice(within);
  const IRectangle d = scale_.ToDevice(dest), a = scale_.ToDevice(area);
  IRectangle clip(std::max(d.left, a.left), std::max(d.top, a.top), std::min(d.right, a.right),
                  std::min(d.bottom, a.bottom));
  // Never into the next frame, where rounding made the destination a pixel taller.
  if (strip.frameCount > 1 && !strip.framesHorizontal)
    clip.bottom = std::min(clip.bottom, d.top + (frame + 1) * deviceFrameH - dSrcY);
  if (clip.right <= clip.left || clip.bottom <= clip.top)
    return true;
  const int32_t source[4] = {dSrcX + clip.left - d.left, dSrcY + clip.top - d.top, dSrcX + clip.right - d.left,
                             dSrcY + clip.bottom - d.top};
  PIX_Blit(drawBitmap_, bitmap, clip.left, clip.top, source, IDrawBlend::PixAlpha(blend), mode);
  return true;
}

bool IGraphics::FillRect(const IArgbColor& colour, const IRectangle& rect, const IDrawBlend* blend)
{
  ScaledFillRect(drawBitmap_, scale_, rect, colour.ToPixel(), IDrawBlend::PixAlpha(blend),
                 static_cast<PIX_BlendMode>(IDrawBlend::PixMode(blend)));
  return true;
}

bool IGraphics::DrawRoundRect(const IArgbColor& colour, const IRectangle& rect, const IDrawBlend* blend)
{
  ScaledRoundRect(drawBitmap_, scale_, rect, 3.0f, colour.ToPixel(), IDrawBlend::PixAlpha(blend),
                  static_cast<PIX_BlendMode>(IDrawBlend::PixMode(blend)));
  return true;
}

bool IGraphics::DrawRect(const IArgbColor& colour, const IRectangle& rect)
{
  ScaledDrawRect(drawBitmap_, scale_, rect.left, rect.top, rect.right, rect.bottom, colour.ToPixel(), 1.0f,
                 PIX_BLEND_COPY);
  return true;
}

bool IGraphics::MeasureText(ITextStyle* style, const char* text, IRectangle* rect)
{
  return DrawText(style, text, rect, true);
}

// ---- Mouse routing

void IGraphics::ResetMouse()
{
  lastMouseX_ = -1;
  lastMouseY_ = -1;
  capture_ = -1;
}

int32_t IGraphics::FindTarget(int32_t x, int32_t y, bool press) const
{
  for (int i = controls_.GetCount() - 1; i >= 0; --i)
  {
    IControl* control = controls_.Get(i);
    if (!control->IsHidden() && !control->IsGreyed() && (!press || control->TakesPresses()) && control->IsHit(x, y))
      return i;
  }
  return -1;
}

int32_t IGraphics::CapturedControl() const
{
  return capture_ >= 0 && capture_ < controls_.GetCount() ? capture_ : -1;
}

int32_t IGraphics::CapturedOrHit(int32_t x, int32_t y) const
{
  const int32_t captured = CapturedControl();
  return captured >= 0 ? captured : FindTarget(x, y, false);
}

void IGraphics::EndOpenEdit()
{
  if (openEditParam_ < 0)
    return;
  const int32_t param = openEditParam_;
  openEditParam_ = -1;
  if (plug_)
    plug_->EndEditorEdit(param);
}

void IGraphics::OnMouseDown(int32_t x, int32_t y, const IMouseModifiers* modifiers)
{
  const IMouseModifiers& mod = Modifiers(modifiers);
  ResetMouse();
  // A press while an earlier one was never released (its release went elsewhere) closes
  // that edit first, so the host never sees two edits open.
  EndOpenEdit();
  const int32_t target = FindTarget(x, y, true);
  if (target < 0)
    return;
  IControl* control = controls_.Get(target);
  capture_ = target;
  lastMouseX_ = x;
  lastMouseY_ = y;
  const int32_t param = control->ParamIdx();
  if (plug_ && plug_->GetApiCode() == 1 && mod.right)
  {
    if (param >= 0)
    {
      ResetMouse();
      ModalScope modal(*this);
      plug_->ShowHostParamMenu(param, x, y);
      return;
    }
  }
  else if (plug_ && param >= 0)
  {
    plug_->BeginEditorEdit(param);
    openEditParam_ = param;
  }
  control->OnMouseDown(x, y, &mod);
}

void IGraphics::OnMouseUp(int32_t x, int32_t y, const IMouseModifiers* modifiers)
{
  // A release without a press goes to the control under the pointer.
  if (CapturedControl() < 0)
    capture_ = FindTarget(x, y, true);
  EndPress(x, y, modifiers);
}

void IGraphics::EndPress(int32_t x, int32_t y, const IMouseModifiers* modifiers)
{
  const int32_t target = CapturedControl();
  ResetMouse();
  if (target >= 0)
    controls_.Get(target)->OnMouseUp(x, y, &Modifiers(modifiers));
  // Only an edit that a press began is ended: a release after a host menu, or one that
  // arrives without any press, ends nothing.
  EndOpenEdit();
}

void IGraphics::EndDrag()
{
  if (!pressButton_)
    return;
  ReleaseMouse();
  EndPress(lastMouseX_, lastMouseY_, nullptr);
}

void IGraphics::PointerLeft()
{
  for (int32_t i = 0; i < controls_.GetCount(); ++i)
    controls_.Get(i)->OnMouseOut();
  mouseOver_ = -1;
}

bool IGraphics::OnMouseOver(int32_t x, int32_t y, const IMouseModifiers* modifiers)
{
  if (!handleMouseOver_)
    return false;
  const int32_t captured = CapturedControl();
  const int32_t target = captured >= 0 ? captured : FindTarget(x, y, false);
  if (target < 0)
    return true;
  lastMouseX_ = x;
  lastMouseY_ = y;
  controls_.Get(target)->OnMouseOver(x, y, &Modifiers(modifiers));
  if (mouseOver_ != target && mouseOver_ >= 0 && mouseOver_ < controls_.GetCount())
    controls_.Get(mouseOver_)->OnMouseOut();
  mouseOver_ = target;
  return true;
}
