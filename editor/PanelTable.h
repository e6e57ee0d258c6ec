// The panels of the editor as tables: one row per control, in attach order (which is also
// the drawing order). A panel builder loads its strips, sets up its parameters and hands
// its rows to BuildPanelRows, which creates each control, attaches it to the panel's tab
// and keeps the pointers the plug-in updates later. Only the plug-in object's own sources
// include this header: the rows name its members.
#pragma once

#include "editor/DropDownMenus.h"
#include "editor/EditorImages.h"
#include "editor/HvControls.h"
#include "graphics/IControls.h"
#include "graphics/IGraphics.h"
#include "plugin/ParamTable.h"
#include "plugin/Quarnix.h"

#include <cstdint>
#include <initializer_list>
#include <type_traits>
#include <utility>
#include <vector>

namespace Halvaren
{
enum class RowKind : int32_t
{
  kText,          // ITextControl: rect, text, style
  kKnob,          // IKnobMultiControl, vertical, gearing 4
  kCaption,       // ICaptionControl with the parameter's label
  kHvCaption,     // IHvCaptionControl: option = display mode, scale, text = unit
  kSwitch,        // ISwitchControl bound to param
  kBitmap,        // IBitmapControl, unbound
  kFader,         // IFaderControl: w = length, image = handle
  kModeSwitch,    // IHvModeSwitch stepping param: option = states, wrap, direction
  kPresetSwitch,  // IHvPresetSwitch: direction
  kFileSelector,  // IHvFileSelector: rect, option = action
  kPresetMenu,    // IHvPresetMenu
  kFilterMenu,    // IHvFilterUnitMenu: option = filter unit
  kCurveMenu,     // IHvVrennPresetMenu, centred on x (its y is its own)
  kMade,          // made by the row's own maker
  kRestoreCurve,  // IHvRestoreCurveButton
  kResetPeak,     // IHvResetButton
  kMaxLevel,      // IHvMaxLevelText
  kHostInfo,      // IHvHostInfoText
  kEye,           // IHvVuEyeDrawer: direction 0 left eye, 1 right eye
  kUrlButton,     // IHvUrlButton
};

enum class RowStyle : int32_t { kLabel, kLeftLabel, kRightLabel, kBassFreq, kMidFreq, kHighFreq };

struct PanelRow;
using KeepFn = void (*)(Quarnix&, IControl*);
using MakeFn = IControl* (*)(Quarnix&, const PanelRow&, const IBitmapStrip&);

// The plug-in member that keeps a row's control: Keep<&Quarnix::balanceText>, or
// KeepAt<&Quarnix::filterTypeMenus, 0> for an element of an array member.
template <class T> struct MemberOf;
template <class C, class M> struct MemberOf<M C::*>
{
  using Type = M;
};
template <auto Member> void Keep(Quarnix& plug, IControl* control)
{
  plug.*Member = static_cast<typename MemberOf<decltype(Member)>::Type>(control);
}
template <auto Member, int I> void KeepAt(Quarnix& plug, IControl* control)
{
  using Element = std::remove_reference_t<decltype((plug.*Member)[0])>;
  (plug.*Member)[I] = static_cast<Element>(control);
}

struct PanelRow
{
  RowKind kind;
  int32_t x, y;
  int32_t w = 0, h = 0;    // the rectangle of controls without an image of their size
  const EditorImage* image = nullptr; // the strip's image, if it has one
  int32_t param = -1;      // bound (or stepped) parameter
  const char* text = "";   // label, placeholder text, caption unit
  int32_t option = 0;      // caption mode, state count, action, unit, role
  bool wrap = false;
  int32_t direction = 0;
  double scale = 1.0;
  RowStyle style = RowStyle::kLabel;
  const char* tooltip = nullptr;
  KeepFn keep = nullptr;
  MakeFn make = nullptr;

  constexpr PanelRow Tip(const char* t) const
  {
    PanelRow r = *this;
    r.tooltip = t;
    return r;
  }
  constexpr PanelRow Kept(KeepFn k) const
  {
    PanelRow r = *this;
    r.keep = k;
    return r;
  }
  constexpr PanelRow Styled(RowStyle s) const
  {
    PanelRow r = *this;
    r.style = s;
    return r;
  }
};

// ---- Row makers, one per kind of control as the panel tables list them.

constexpr PanelRow Label(int32_t x, int32_t y, int32_t w, int32_t h, const char* text)
{
  return {RowKind::kText, x, y, w, h, nullptr, -1, text};
}
constexpr PanelRow Knob(int32_t x, int32_t y, const EditorImage& image, int32_t param)
{
  return {RowKind::kKnob, x, y, 0, 0, &image, param};
}
constexpr PanelRow Caption(int32_t x, int32_t y, int32_t param)
{
  return {RowKind::kCaption, x, y, 60, 16, nullptr, param};
}
constexpr PanelRow HvCaption(int32_t x, int32_t y, int32_t param, int32_t mode, double scale = 1.0,
                             const char* unit = "")
{
  PanelRow r{RowKind::kHvCaption, x, y, 60, 16, nullptr, param, unit, mode};
  r.scale = scale;
  return r;
}
constexpr PanelRow Switch(int32_t x, int32_t y, const EditorImage& image, int32_t param)
{
  return {RowKind::kSwitch, x, y, 0, 0, &image, param};
}
constexpr PanelRow Image(int32_t x, int32_t y, const EditorImage& image)
{
  return {RowKind::kBitmap, x, y, 0, 0, &image};
}
constexpr PanelRow Fader(int32_t x, int32_t y, int32_t length, const EditorImage& handle, int32_t param)
{
  return {RowKind::kFader, x, y, length, 0, &handle, param};
}
constexpr PanelRow StepSwitch(int32_t x, int32_t y, const EditorImage& image, int32_t param, int32_t states,
                              bool wrap, int32_t direction)
{
  PanelRow r{RowKind::kModeSwitch, x, y, 0, 0, &image, param, "", states, wrap};
  r.direction = direction;
  return r;
}
// The editor's own controls that hold the plug-in rather than a parameter.
constexpr PanelRow Special(RowKind kind, int32_t x, int32_t y, const EditorImage& image, int32_t option = 0)
{
  return {kind, x, y, 0, 0, &image, -1, "", option};
}
constexpr PanelRow SpecialRect(RowKind kind, int32_t x, int32_t y, int32_t w, int32_t h)
{
  return {kind, x, y, w, h};
}
constexpr PanelRow SpecialRect(RowKind kind, int32_t x, int32_t y, int32_t w, int32_t h, const EditorImage& image,
                               int32_t option)
{
  return {kind, x, y, w, h, &image, -1, "", option};
}

// A control that one panel alone has, made by a function of that panel.
constexpr PanelRow Made(MakeFn make, int32_t x, int32_t y, const EditorImage& image, int32_t option = 0)
{
  PanelRow r{RowKind::kMade, x, y, 0, 0, &image, -1, "", option};
  r.make = make;
  return r;
}
// One without an image: its rectangle and text are the row's.
constexpr PanelRow MadeRect(MakeFn make, int32_t x, int32_t y, int32_t w, int32_t h, const char* text)
{
  PanelRow r{RowKind::kMade, x, y, w, h, nullptr, -1, text};
  r.make = make;
  return r;
}

// A panel's strips: the images it loads, in that order.
class PanelStrips
{
public:
  PanelStrips(IGraphics& graphics, std::initializer_list<EditorImage> images)
  {
    for (const EditorImage& image : images)
      strips_.emplace_back(image.id, LoadEditorImage(graphics, image));
  }
  // The strip loaded for image; an empty strip for none, or one the panel did not load.
  const IBitmapStrip& Get(const EditorImage* image) const
  {
    if (image)
      for (const auto& [loaded, strip] : strips_)
        if (loaded == image->id)
          return strip;
    return none_;
  }
  const IBitmapStrip& Get(const EditorImage& image) const { return Get(&image); }

private:
  std::vector<std::pair<int32_t, IBitmapStrip>> strips_;
  IBitmapStrip none_;
};

inline const ITextStyle& RowTextStyle(const Quarnix& plug, RowStyle style)
{
  switch (style)
  {
  case RowStyle::kLeftLabel: return plug.LeftLabelStyle;
  case RowStyle::kRightLabel: return plug.RightLabelStyle;
  case RowStyle::kBassFreq: return plug.BassFreqStyle;
  case RowStyle::kMidFreq: return plug.MidFreqStyle;
  case RowStyle::kHighFreq: return plug.HighFreqStyle;
  case RowStyle::kLabel: break;
  }
  return plug.LabelStyle;
}

// The control of one row; null for a row the plug-in cannot serve.
inline IControl* MakeRowControl(Quarnix& plug, const PanelRow& row, const IBitmapStrip& strip)
{
  const IRectangle rect(row.x, row.y, row.x + row.w, row.y + row.h);
  const ITextStyle& style = RowTextStyle(plug, row.style);
  const IArgbColor clear(0, 0, 0, 0);
  const PeakHold peaks{plug.peakLeft, plug.peakRight, plug.peakResetRequest};
  switch (row.kind)
  {
  case RowKind::kText: return new ITextControl(&plug, rect, style, row.text);
  case RowKind::kKnob: return new IKnobMultiControl(&plug, row.x, row.y, row.param, strip);
  case RowKind::kCaption: return new ICaptionControl(&plug, rect, row.param, style, true);
  case RowKind::kHvCaption:
    return new IHvCaptionControl(&plug, rect, row.param, style, row.option, row.scale, 0.0, row.text);
  case RowKind::kSwitch: return new ISwitchControl(&plug, row.x, row.y, row.param, strip, IDrawBlend::kBlendNone);
  case RowKind::kBitmap: return new IBitmapControl(&plug, row.x, row.y, -1, strip, IDrawBlend::kBlendNone);
  case RowKind::kFader: return new IFaderControl(&plug, row.x, row.y, row.w, row.param, strip);
  case RowKind::kModeSwitch:
    return new IHvModeSwitch(&plug, row.x, row.y, strip, row.param, row.option, row.wrap, row.direction);
  case RowKind::kPresetSwitch: return new IHvPresetSwitch(&plug, row.x, row.y, strip, row.option);
  case RowKind::kFileSelector:
    return new IHvFileSelector(&plug, rect, strip, row.option, &plug);
  case RowKind::kPresetMenu: return new IHvPresetMenu(&plug, row.x, row.y, style, strip, clear, &plug);
  case RowKind::kFilterMenu:
    return new IHvFilterUnitMenu(&plug, row.x, row.y, style, strip, clear, &plug, row.option);
  case RowKind::kCurveMenu: return new IHvVrennPresetMenu(&plug, row.x - strip.FrameWidth() / 2, style, strip, clear, &plug);
  case RowKind::kMade: return row.make ? row.make(plug, row, strip) : nullptr;
  case RowKind::kRestoreCurve: return new IHvRestoreCurveButton(&plug, row.x, row.y, strip, &plug);
  case RowKind::kResetPeak: return new IHvResetButton(&plug, row.x, row.y, strip, &plug, peaks);
  case RowKind::kMaxLevel: return new IHvMaxLevelText(&plug, rect, plug.MaxLevelStyle, peaks);
  case RowKind::kHostInfo: return new IHvHostInfoText(&plug, rect, plug.HostInfoStyle);
  case RowKind::kEye: return new IHvVuEyeDrawer(&plug, rect, &plug.envFollower, row.direction == 0);
  case RowKind::kUrlButton: return new IHvUrlButton(&plug, row.x, row.y, strip, row.text, "");
  }
  return nullptr;
}

// Creates the controls of rows in order, attaches each to tabList and keeps the ones a
// row names; returns the created controls in row order.
inline std::vector<IControl*> BuildPanelRows(Quarnix& plug, std::vector<int32_t>& tabList, const PanelStrips& strips,
                                             const PanelRow* rows, size_t count)
{
  std::vector<IControl*> made;
  made.reserve(count);
  for (size_t i = 0; i < count; ++i)
  {
    const PanelRow& row = rows[i];
    IControl* control = MakeRowControl(plug, row, strips.Get(row.image));
    made.push_back(control);
    if (!control)
      continue;
    if (row.tooltip)
      control->SetTooltip(row.tooltip);
    plug.AttachToTab(tabList, control);
    if (row.keep)
      row.keep(plug, control);
  }
  return made;
}
template <size_t N>
std::vector<IControl*> BuildPanelRows(Quarnix& plug, std::vector<int32_t>& tabList, const PanelStrips& strips,
                                      const PanelRow (&rows)[N])
{
  return BuildPanelRows(plug, tabList, strips, rows, N);
}

// Sets up the records of the parameters ids, in that order, from the current program.
inline void InitPanelParams(Quarnix& plug, std::initializer_list<int32_t> ids)
{
  for (const int32_t id : ids)
    InitParam(plug, id, plug.currentProgram);
}
} // namespace Halvaren
