/*
 * Implements the less trivial members of the graphics records: building a text style, placing
 * frames within an image strip, turning a blend into the raster layer's mode word, and the popup
 * menu's entry ownership and labels.
 */
#include "graphics/GraphicsRecords.h"

#include "core/TextIO.h"

#include <cmath>

ITextStyle::ITextStyle(const char* faceName, int32_t fontSize, const IArgbColor& textColor, int32_t alignment,
                       int32_t fontQuality)
    : size(fontSize), color(textColor), align(alignment), quality(fontQuality)
{
  // The copy is given the face array's size as its limit.
  CopyText(face, sizeof face, faceName);
}

int32_t IBitmapStrip::FrameOffset(int32_t k) const
{
  if (frameCount <= 0 || k <= 1)
    return 0;
  const int32_t size = framesHorizontal ? width : height;
  // The offset is rounded rather than truncated: in a 100-pixel strip of three frames, frame 2
  // starts at 33 and frame 3 at 67. Frame 1, any lower k, and a strip with no frames all give 0.
  return static_cast<int32_t>(std::floor(double(size) * double(k - 1) / double(frameCount) + 0.5));
}

uint32_t IDrawBlend::PixMode(const IDrawBlend* blend)
{
  if (!blend)
    return PIX_BLEND_COPY | PIX_BLEND_USE_SOURCE_ALPHA;
  switch (blend->mode)
  {
  // Only Clobber drops source alpha; kBlendNone and unknown modes take the default source-alpha
  // copy.
  case kBlendClobber:
    return PIX_BLEND_COPY;
  case kBlendAdd:
    return PIX_BLEND_ADD | PIX_BLEND_USE_SOURCE_ALPHA;
  case kBlendColorDodge:
    return PIX_BLEND_DODGE | PIX_BLEND_USE_SOURCE_ALPHA;
  default:
    return PIX_BLEND_COPY | PIX_BLEND_USE_SOURCE_ALPHA;
  }
}

IMenu::~IMenu()
{
  // Each entry's text storage is freed before the entry is deleted, and the list's own storage
  // last; submenus are not deleted.
  for (int32_t i = entries.GetCount() - 1; i >= 0; --i)
  {
    IMenuEntry* e = entries.Get(i);
    if (e)
      e->text.FreeStorage();
    delete e;
  }
  entries.FreeStorage();
}

IMenuEntry* IMenu::AddEntry(IMenuEntry* entry, int32_t index)
{
  if (!entry)
    return nullptr;
  // Index -1 appends; any other negative index inserts at the front.
  IMenuEntry* unstored = index == -1 ? entries.Add(entry) : entries.Insert(index < 0 ? 0 : index, entry);
  if (unstored)
  {
    // The list could not grow: the menu cannot own the entry, so it does not keep it.
    delete unstored;
    return nullptr;
  }
  return entry;
}

void IMenu::GetItemText(int32_t index, GrowString& out) const
{
  const IMenuEntry* e = GetEntry(index);
  const char* label = e ? e->text.Get() : "";
  // With kPrefix2, index 4 labelled "Gain" reads "05: Gain"; an index with no entry gets an empty
  // label.
  switch (numberPrefix)
  {
  case kPrefix1:
    out.SetFormatted(1024, "%1d: %s", index + 1, label);
    break;
  case kPrefix2:
    out.SetFormatted(1024, "%02d: %s", index + 1, label);
    break;
  case kPrefix3:
    out.SetFormatted(1024, "%03d: %s", index + 1, label);
    break;
  default:
    out.Set(label);
    break;
  }
}
