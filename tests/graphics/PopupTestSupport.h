// What the drawn popups' tests share: a text measure of fixed advance that records what it
// is asked to draw, so that layouts are checked without a text rasteriser.
#pragma once

#include "graphics/drawn/PopupDrawing.h"

#include <string>
#include <vector>

namespace popuptest
{
// Every character (not byte) advances 7 pixels; a line is 13 pixels high. Drawing records
// the line, where it went, its colour and its alignment.
class FixedText : public IPopupText
{
public:
  static constexpr int32_t kAdvance = 7;
  static constexpr int32_t kLineHeight = 13;

  struct Drawn
  {
    std::string text;
    IRectangle rect;
    IArgbColor colour;
    int32_t align;
  };

  static int32_t Characters(const std::string& text)
  {
    int32_t n = 0;
    for (unsigned char c : text)
      n += (c & 0xC0) != 0x80;
    return n;
  }
  void Measure(ITextStyle&, const char* text, int32_t& width, int32_t& height) override
  {
    const std::string line(text ? text : "");
    width = Characters(line) * kAdvance;
    height = line.empty() ? 0 : kLineHeight;
  }
  void Draw(PIX_IBitmap*, ITextStyle& style, const char* text, const IRectangle& rect) override
  {
    drawn.push_back({text ? text : "", rect, style.color, style.align});
  }
  // The drawn line with this text, or null.
  const Drawn* Find(const std::string& text) const
  {
    for (const Drawn& d : drawn)
      if (d.text == text)
        return &d;
    return nullptr;
  }

  std::vector<Drawn> drawn;
};
} // namespace popuptest
