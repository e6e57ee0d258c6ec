// What the editor's own drawn popups (menu, text entry, message box, tooltip) share: the
// text they measure and draw through, their colours and font, and a few drawing steps on a
// bitmap of their own. A window layer without native popups shows each one's bitmap in a
// window of its own (or over the editor) and feeds it the user's events.
//
// A popup lays itself out in layout pixels, as the editor's controls are, and draws at the
// editor's scale: its bitmap has the device size of its layout, its shapes go through the
// scaled raster calls and its text through the graphics object's text path, which scales
// the rectangle and the font alike. Where it lies on the screen (root coordinates, the
// screen's edges, the pointer's position there) stays in device pixels.
#pragma once

#include "graphics/DrawScale.h"
#include "graphics/GraphicsRecords.h"

#include <cstdint>
#include <string>

class IGraphics;

// How a popup measures and draws one line of text. The graphics object's text path serves
// the editor; tests put in a measure of their own.
class IPopupText
{
public:
  virtual ~IPopupText() = default;
  // Width and height of the text on one line in the style (0 x 0 when nothing measures).
  virtual void Measure(ITextStyle& style, const char* text, int32_t& width, int32_t& height) = 0;
  // Draws the line into rect of the bitmap, placed by the style's alignment.
  virtual void Draw(PIX_IBitmap* bitmap, ITextStyle& style, const char* text, const IRectangle& rect) = 0;
  // The scale Draw draws at. A popup draws its shapes at this one too, so that they meet
  // its text on every scale; text that draws 1:1 gives 100 %.
  virtual DrawScale Scale() const { return DrawScale(); }
};

// The graphics object's own text measuring and drawing.
class GraphicsPopupText : public IPopupText
{
public:
  explicit GraphicsPopupText(IGraphics& graphics) : graphics_(graphics) {}
  void Measure(ITextStyle& style, const char* text, int32_t& width, int32_t& height) override;
  void Draw(PIX_IBitmap* bitmap, ITextStyle& style, const char* text, const IRectangle& rect) override;
  DrawScale Scale() const override;

private:
  IGraphics& graphics_;
};

// The popups' colours and font: the editor's dark panels, grey frames and light text.
struct PopupLook
{
  ITextStyle text{"Arial", 13, IArgbColor(255, 228, 228, 228), ITextStyle::kAlignLeft,
                  ITextStyle::kQualityNonAntialiased};
  IArgbColor background{255, 34, 37, 43};
  IArgbColor frame{255, 125, 125, 125};
  IArgbColor highlight{255, 92, 96, 103};
  IArgbColor highlightText{255, 255, 255, 255};
  IArgbColor greyedText{255, 112, 115, 121};
  IArgbColor separator{255, 70, 74, 81};
  IArgbColor tooltipBackground{255, 48, 51, 58};
};

namespace popup
{
// The drawing steps take layout pixels and draw at the scale.
// Fills rect of the bitmap (clipped to it) with the opaque colour.
void Fill(PIX_IBitmap* bitmap, const DrawScale& scale, const IRectangle& rect, const IArgbColor& colour);
// A one-pixel outline just inside rect (a line of the scale's width).
void Frame(PIX_IBitmap* bitmap, const DrawScale& scale, const IRectangle& rect, const IArgbColor& colour);
// A popup's panel of w x h: filled with the background inside a one-pixel frame.
void Panel(PIX_IBitmap* bitmap, const DrawScale& scale, int32_t w, int32_t h, const IArgbColor& background,
           const IArgbColor& frame);
// A line of text with every control character (line breaks, tabs, escapes) shown as a
// space: a popup's text is one line.
std::string OneLine(const char* text);
// Where the box of w x h goes near (x, y) inside the screen: at (x, y) when it fits, else
// moved left and up just enough, never past the screen's left or top edge.
IRectangle KeepOnScreen(int32_t x, int32_t y, int32_t w, int32_t h, const IRectangle& screen);
// Byte offset of the character boundary before (or after) offset in UTF-8 text.
size_t PreviousCharacter(const std::string& text, size_t offset);
size_t NextCharacter(const std::string& text, size_t offset);
} // namespace popup
