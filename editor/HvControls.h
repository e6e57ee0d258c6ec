// The editor's own controls on the framework's control family: the background with the
// size menu, tab buttons, the web-link button, the about page's level eyes, captions with
// fixed display formats, the program file buttons, preset step buttons, the peak reset
// button, the max-level and host texts, the parameter step switch and the restore-curve
// button. Each reaches the plug-in through
// the plug-in base or the one editor interface it is given; only the window thread calls
// them.
#pragma once

#include "graphics/IControls.h"
#include "plugin/EditorInterfaces.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace Halvaren
{
class EnvFollower;

// The editor's background image. Under every other control, it takes the right presses
// that none of them takes: they open the editor's size menu, one entry per drawn scale
// ("Editor size: 150 %"), the size shown checked. The size chosen becomes the instance's
// (IEffectBase::ChooseEditorScale). A left press does nothing.
class IHvEditorBackground : public IBitmapControl
{
public:
  IHvEditorBackground(IEffectBase* plug, const IBitmapStrip& strip);

  bool TakesPresses() override { return true; }
  void OnMouseDown(int32_t x, int32_t y, const IMouseModifiers* modifiers) override;

  static std::string EntryText(int32_t percent);

private:
  // Shown from the press to its answer.
  IMenu sizeMenu_;
};

// A tab button: a press shows its tab and stays pressed; the tab controller releases the
// other two buttons.
class IHvTabButton : public ISwitchControl
{
public:
  IHvTabButton(IEffectBase* plug, int32_t x, int32_t y, const IBitmapStrip& strip, ITabController* tabs,
               EditorTab tab);

  void OnMouseDown(int32_t x, int32_t y, const IMouseModifiers* modifiers) override;

  EditorTab Tab() const { return tab_; }

private:
  ITabController* tabs_;
  EditorTab tab_;
};
} // namespace Halvaren

// Opens the first web address, or the fallback when the first is empty or cannot be opened.
class IHvUrlButton : public IContactControl
{
public:
  IHvUrlButton(IEffectBase* plug, int32_t x, int32_t y, const IBitmapStrip& strip, const char* firstAddress,
               const char* fallbackAddress);

  void OnMouseDown(int32_t x, int32_t y, const IMouseModifiers* modifiers) override;

private:
  GrowString firstAddress_;
  GrowString fallbackAddress_;
  char windowTitle_[1024] = "";
};

// One of the about page's eyes: a right triangle filled in red as bright as the follower's
// level of its channel (the left eye has its right angle bottom left, the right eye bottom
// right).
class IHvVuEyeDrawer : public IControl
{
public:
  IHvVuEyeDrawer(IEffectBase* plug, const IRectangle& rect, const Halvaren::EnvFollower* follower, bool leftEye);

  bool Draw(IGraphics* graphics) override;

  // The eye's colour for a level: opaque red of intensity min(255, |level| x 255); a
  // level that is not a finite number is drawn as 0.
  static IArgbColor EyeColour(double level);

private:
  const Halvaren::EnvFollower* follower_;
  bool leftEye_;
};

// A caption of its parameter in one of nine fixed formats (decibels, percent, offsets,
// scaled values with a unit, tempo-sync factors); any other mode shows the framework
// caption text.
class IHvCaptionControl : public ICaptionControl
{
public:
  enum Mode : int32_t
  {
    kDecibels = 0,
    kPercent = 1,
    kSemitones = 2,
    kBipolar = 3,
    kCentred = 4,
    kScaledFine = 5,
    kScaledCoarse = 6,
    kOffset = 7,
    kTempoSync = 8,
  };

  IHvCaptionControl(IEffectBase* plug, const IRectangle& rect, int32_t paramIndex, const ITextStyle& style,
                    int32_t displayMode, double scale = 1.0, double offset = 0.0, const char* unit = "");

  bool Draw(IGraphics* graphics) override;

  // The text of value v in the control's mode; false for a mode without a format of its own.
  bool FormatValue(double v, char* text, size_t size) const;

private:
  int32_t displayMode_;
  double scale_;
  double offset_;
  GrowString unit_;
};

// The tempo-sync factor of a step 0-9 ("off", "1/16x" ... "16.0x"); "1.0x" for any other step.
const char* GetTempoSyncFactorText(int32_t step);

// A program file button: after the framework's file dialog, saves or loads the chosen
// program file, as an FXP program when the path contains ".fxp".
class IHvFileSelector : public IFileSelectorControl
{
public:
  IHvFileSelector(IEffectBase* plug, const IRectangle& rect, const IBitmapStrip& strip, int32_t action,
                  Halvaren::IVrennFileController* files);

  // The pressed frame while the dialog is open, the first frame otherwise.
  bool Draw(IGraphics* graphics) override;

  // Whether the path names an FXP program: ".fxp" anywhere in it, case-sensitive.
  static bool IsFxpPath(const char* path);

protected:
  void OnFileChosen() override;

private:
  Halvaren::IVrennFileController* files_;
};

// Steps to the next (direction 1) or previous preset, ten at a time with the right button.
class IHvPresetSwitch : public IContactControl
{
public:
  IHvPresetSwitch(IEffectBase* plug, int32_t x, int32_t y, const IBitmapStrip& strip, int32_t direction);

  void OnMouseDown(int32_t x, int32_t y, const IMouseModifiers* modifiers) override;

private:
  int32_t direction_;
};

// The held output peaks of the plug-in and the audio block's request to clear them.
struct PeakHold
{
  std::atomic<double>& left;
  std::atomic<double>& right;
  std::atomic<bool>& resetRequest;
};

// Clears the held peaks: through the audio block while audio runs, at once otherwise.
class IHvResetButton : public IContactControl
{
public:
  IHvResetButton(IEffectBase* plug, int32_t x, int32_t y, const IBitmapStrip& strip,
                 Halvaren::IVrennCurveEditor* curves, const PeakHold& peaks);

  void OnMouseDown(int32_t x, int32_t y, const IMouseModifiers* modifiers) override;

private:
  Halvaren::IVrennCurveEditor* curves_;
  PeakHold peaks_;
};

// "MAX LEVEL: ..." of the held peak in decibels; red above 0 dB.
class IHvMaxLevelText : public ITextControl
{
public:
  IHvMaxLevelText(IEffectBase* plug, const IRectangle& rect, const ITextStyle& style, const PeakHold& peaks);

  bool Draw(IGraphics* graphics) override;

  // Rewrites the text and its colour for a peak level; the control is marked only when
  // the text changes.
  void SetPeak(double peak);

private:
  PeakHold peaks_;
};

// The host's sample rate and tempo.
class IHvHostInfoText : public ITextControl
{
public:
  IHvHostInfoText(IEffectBase* plug, const IRectangle& rect, const ITextStyle& style);

  bool Draw(IGraphics* graphics) override;

  // Writes both values into the text (a value that is not finite as 0); the control is
  // marked only when the text changes.
  void SetHostInfo(double sampleRate, double tempo);
};

// Steps a parameter it is not bound to through stateCount states, up (direction 1) or
// down, ten states at a time with the right button; with wrap the ends go round. It steps
// from the parameter's record, which setting the parameter writes at once, so quick
// presses step from each other's result; it sets the parameter also when the value stayed.
class IHvModeSwitch : public IContactControl
{
public:
  IHvModeSwitch(IEffectBase* plug, int32_t x, int32_t y, const IBitmapStrip& strip, int32_t steppedParam,
                int32_t stateCount, bool wrap, int32_t direction);

  void OnMouseDown(int32_t x, int32_t y, const IMouseModifiers* modifiers) override;

  // The parameter stepped. The control itself stays unbound (ParamIdx() is -1), so the
  // editor's loops over bound controls pass it by.
  int32_t SteppedParam() const { return steppedParam_; }

  // The value after one press from v; pure, for the switch and its callers.
  static double Step(double v, int32_t stateCount, bool wrap, bool up, bool tenSteps);

private:
  int32_t steppedParam_;
  int32_t stateCount_;
  bool wrap_;
  int32_t direction_;
};

// Restores the factory table of the current curve type.
class IHvRestoreCurveButton : public IContactControl
{
public:
  IHvRestoreCurveButton(IEffectBase* plug, int32_t x, int32_t y, const IBitmapStrip& strip,
                        Halvaren::IVrennCurveEditor* curves);

  void OnMouseDown(int32_t x, int32_t y, const IMouseModifiers* modifiers) override;

private:
  Halvaren::IVrennCurveEditor* curves_;
};
