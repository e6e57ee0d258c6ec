// The small value records the graphics framework passes between the graphics object, its
// window layer, the controls and the raster layer: rectangle, colour, text style, image
// strip, mouse state, blend, popup menu and a control's extra parameter binding.
#pragma once

#include "graphics/pix/PIX_Bitmap.h"
#include "core/Records.h"

#include <cstdint>

class PIX_CachedFont;

// Pixels of the editor's client area, origin top left, y down; right and bottom are
// exclusive. All four fields 0 is the empty rectangle: never hit, never drawn, skipped
// by unions ((5, 5, 5, 5) is not empty by this rule).
struct IRectangle
{
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;

  IRectangle() = default;
  IRectangle(int32_t l, int32_t t, int32_t r, int32_t b) : left(l), top(t), right(r), bottom(b) {}

  bool Empty() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
  int32_t W() const { return right - left; }
  int32_t H() const { return bottom - top; }
  bool Contains(int32_t x, int32_t y) const
  {
    return !Empty() && x >= left && x < right && y >= top && y < bottom;
  }
  // The draw loop's test: a control that only touches the update rectangle's right or
  // bottom edge is drawn, one touching its left or top edge is not.
  bool DrawsControl(const IRectangle& control) const
  {
    return !Empty() && !control.Empty() && left < control.right && right >= control.left &&
           top < control.bottom && bottom >= control.top;
  }
  // Widens this rectangle to cover r; empty rectangles change nothing, and an empty
  // rectangle takes the first non-empty one as it is.
  void Unite(const IRectangle& r)
  {
    if (r.Empty())
      return;
    if (Empty())
    {
      *this = r;
      return;
    }
    left = r.left < left ? r.left : left;
    top = r.top < top ? r.top : top;
    right = r.right > right ? r.right : right;
    bottom = r.bottom > bottom ? r.bottom : bottom;
  }
  bool operator==(const IRectangle& o) const
  {
    return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
  }
};

struct IArgbColor
{
  int32_t alpha = 255;
  int32_t red = 0;
  int32_t green = 0;
  int32_t blue = 0;

  IArgbColor() = default;
  IArgbColor(int32_t a, int32_t r, int32_t g, int32_t b) : alpha(a), red(r), green(g), blue(b) {}

  PIX_Pixel ToPixel() const
  {
    return PIX_Pixel(uint32_t(alpha & 0xFF) << 24 | uint32_t(red & 0xFF) << 16 | uint32_t(green & 0xFF) << 8 |
                     uint32_t(blue & 0xFF));
  }
  // The GDI form: red | green << 8 | blue << 16, alpha dropped.
  uint32_t ToColorRef() const
  {
    return uint32_t(red & 0xFF) | uint32_t(green & 0xFF) << 8 | uint32_t(blue & 0xFF) << 16;
  }
};

struct ITextStyle
{
  enum Style : int32_t { kNormal = 0, kBold = 1, kItalic = 2 };
  enum Align : int32_t { kAlignLeft = 0, kAlignCenter = 1, kAlignRight = 2 };
  enum Quality : int32_t { kQualityDefault = 0, kQualityNonAntialiased = 1, kQualityAntialiased = 2, kQualityClearType = 3 };

  char face[32] = "Verdana";
  int32_t size = 12;
  IArgbColor color{255, 0, 0, 0};
  IArgbColor entryBackground{255, 255, 255, 255};
  IArgbColor entryForeground{255, 0, 0, 0};
  int32_t style = kNormal;
  int32_t align = kAlignCenter;
  int32_t orientation = 0; // degrees
  int32_t quality = kQualityDefault;
  PIX_CachedFont* cachedFont = nullptr; // from the module-wide font cache, not owned

  ITextStyle() = default;
  ITextStyle(const char* faceName, int32_t fontSize, const IArgbColor& textColor, int32_t alignment,
             int32_t fontQuality);
};

// An image of frames stacked vertically (or side by side); the bitmap belongs to the
// module-wide bitmap cache.
struct IBitmapStrip
{
  PIX_IBitmap* bitmap = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  int32_t frameCount = 1;
  bool framesHorizontal = false;
  // The image's resource id, which finds it at the other drawn scales (0: none).
  int32_t resourceId = 0;

  int32_t FrameWidth() const { return framesHorizontal && frameCount > 0 ? width / frameCount : width; }
  int32_t FrameHeight() const { return !framesHorizontal && frameCount > 0 ? height / frameCount : height; }
  // Where frame k (1-based) of the strip starts along it: floor(size (k - 1) / n + 0.5).
  int32_t FrameOffset(int32_t k) const;
};

struct IMouseModifiers
{
  bool left = false;
  bool right = false;
  bool shift = false;
  bool control = false;
  bool alt = false;
};

struct IDrawBlend
{
  enum Mode : int32_t { kBlendNone = 0, kBlendClobber = 1, kBlendAdd = 2, kBlendColorDodge = 3 };

  int32_t mode = kBlendNone;
  float weight = 1.0f;

  IDrawBlend() = default;
  IDrawBlend(int32_t m, float w = 1.0f) : mode(m), weight(w) {}

  // The raster layer's mode word for this blend; a missing blend draws by source alpha.
  static uint32_t PixMode(const IDrawBlend* blend);
  static float PixAlpha(const IDrawBlend* blend) { return blend ? blend->weight : 1.0f; }
};

class IMenu;

struct IMenuEntry
{
  enum Flags : int32_t { kGreyed = 1, kDisabled = 2, kChecked = 4, kSeparator = 8 };

  GrowString text;
  IMenu* submenu = nullptr; // owned by whoever built the tree, not by the entry
  int32_t flags = 0;

  IMenuEntry() { text.Set(""); }
  explicit IMenuEntry(const char* label, int32_t entryFlags = 0, IMenu* sub = nullptr)
      : submenu(sub), flags(entryFlags)
  {
    text.Set(label ? label : "");
  }
};

class IMenu
{
public:
  enum Prefix : int32_t { kPrefixNone = 0, kPrefix1 = 1, kPrefix2 = 2, kPrefix3 = 3 };

  IMenu() = default;
  ~IMenu();
  IMenu(const IMenu&) = delete;
  IMenu& operator=(const IMenu&) = delete;

  // Appends (index -1 or past the end) or inserts at max(index, 0); the menu owns the
  // entry from then on. Returns the entry.
  IMenuEntry* AddEntry(IMenuEntry* entry, int32_t index = -1);
  int32_t NEntries() const { return entries.GetCount(); }
  IMenuEntry* GetEntry(int32_t index) const { return entries.Get(index); }
  // The label as the popup shows it, with this menu's number prefix and the entry's
  // 1-based position ("%02d: %s"); the width is a minimum, not a limit.
  void GetItemText(int32_t index, GrowString& out) const;

  int32_t numberPrefix = kPrefixNone;
  int32_t chosenIndex = -1;
  TypedPtrList<IMenuEntry> entries;
};

struct IAuxParam
{
  double value = 0.0;
  int32_t paramIndex = -1;
};
