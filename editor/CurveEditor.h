// The distortion-curve editor: a small display of two plug-in arrays (the transfer curve
// and the dynamic shaper's curve, or a sine period through each), on which the user
// draws the transfer curve with the left button and opens the curve menu (curve
// actions, CSV import and export) with the right one.
//
// Two roles share the class. The draw area keeps one value per pixel column of its plot
// in screen orientation (-1 at the top, +1 at the bottom); the plug-in resamples them
// into its 512-point curve. The preview is a display only: a left press brings the curve
// to the front and redraws, and nothing a user does on it reaches the curve.
#pragma once

#include "editor/HoverFrame.h"
#include "graphics/IControls.h"
#include "plugin/EditorInterfaces.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace Halvaren
{
// The audio block reads the columns, so their atomics must never fall back to a lock.
static_assert(std::atomic<double>::is_always_lock_free);

// The menu text of a curve action code; "No Vrenn Action" for 8 (none pending) and
// "Undefined Vrenn Curve Action" for any other unknown code.
const char* GetCurveActionName(int32_t code);

// Turns n drawn column values (screen orientation) into count curve points: a cubic
// through four neighbouring columns at each point, held to [-1, 1], turned upright, and
// 0 where the result is not a number.
void ResampleColumns(const double* columns, int32_t n, double* points, int32_t count);

class IHvDistortionCurveEditor : public IHvHoverFramed<IBitmapControl>
{
public:
  enum class Role : int32_t { kDrawArea = 0, kPreview = 1 };

  // What a choice of the popup menu does.
  enum class MenuCommand : int32_t { kCurveAction, kImportCsv, kExportCsv, kNone };
  struct MenuRow
  {
    const char* text; // null: the action's own name
    int32_t flags;
    MenuCommand command;
    int32_t action; // the curve action code of kCurveAction rows
  };
  // The menu's rows in the order shown; the chosen position is looked up here.
  static constexpr int32_t kMenuRows = 10;
  static const std::array<MenuRow, kMenuRows>& MenuTable();

  // The most columns a plot can have; wider images are drawn over the first ones only.
  static constexpr int32_t kMaxColumns = 256;
  // The longest path the file dialog takes as its starting file.
  static constexpr int32_t kMaxDialogPath = 255;

  // The control sits at (x, 266) with the strip's size. primary and secondary are the
  // plug-in's arrays of pointCount values each (+1 drawn at the top of the plot); they
  // must outlive the control. editor may be null (nothing reaches a plug-in then).
  IHvDistortionCurveEditor(IEffectBase* plug, IVrennCurveEditor* editor, const double* primary,
                           const double* secondary, int32_t pointCount, int32_t x, const IBitmapStrip& strip,
                           Role role);

  void OnMouseDown(int32_t x, int32_t y, const IMouseModifiers* modifiers) override;
  void OnMouseDrag(int32_t x, int32_t y, int32_t dX, int32_t dY, const IMouseModifiers* modifiers) override;
  // Both roles act on a press, unlike the plain image they derive from.
  bool TakesPresses() override { return true; }
  bool Draw(IGraphics* graphics) override;

  // Pops the menu up under the plot and carries out the choice.
  void OnMenuChoice();

  // A second control redrawn whenever this one is edited (the draw area links the preview).
  void SetLinked(IControl* control) { linked_ = control; }
  // Which array is drawn bright: 0 the primary, 1 the secondary, anything else neither.
  void SetEmphasis(int32_t emphasis) { emphasis_ = emphasis; }
  int32_t Emphasis() const { return emphasis_; }

  Role GetRole() const { return role_; }
  const IRectangle& PlotRect() const { return plotRect_; }
  int32_t PointCount() const { return pointCount_; }
  int32_t ColumnCount() const { return columnCount_; }
  double Column(int32_t i) const;
  // Copies the columns (screen orientation) into out, which holds kMaxColumns values;
  // returns their number. Safe on any thread while the editor thread draws.
  int32_t CopyColumns(double* out) const;
  // Rewrites the first n columns (the plug-in's curve shown anew); window thread only.
  void SetColumns(const double* values, int32_t n);

  // Set once a stroke has written a column; the one who clears it hands the columns to
  // the plug-in. True when this call cleared it.
  bool TakeDrawn() { return drawn_.exchange(false, std::memory_order_acq_rel); }
  bool IsDrawn() const { return drawn_.load(std::memory_order_acquire); }
  IMenu& Menu() { return menu_; }

private:
  // Column and value of a pointer position, written when the column lies in the plot and
  // the left button is down; true when it was written.
  bool WriteAtPointer(int32_t x, int32_t y, const IMouseModifiers* modifiers, int32_t& column, double& value);
  void WriteColumn(int32_t column, double value);
  double ColumnValue(int32_t column) const { return columns_[size_t(column)].load(std::memory_order_relaxed); }
  // Marks this control and its linked one for painting after an edit.
  void Edited(bool wroteColumn);
  void DrawArray(IGraphics* graphics, const double* values, bool bright) const;
  // Carries out the menu's choice (null: none).
  void CarryOut(IMenu* chosen);
  void RunFileCommand(MenuCommand command);

  IVrennCurveEditor* editor_;
  IRectangle plotRect_;
  bool clampValues_ = true;
  double plotWidth_;
  double halfHeight_;
  double offset_;
  const double* primary_;
  const double* secondary_;
  int32_t emphasis_ = 0;
  int32_t pointCount_;
  // Written on the editor thread, read by the audio block's resampling.
  std::array<std::atomic<double>, kMaxColumns> columns_;
  int32_t columnCount_;
  std::atomic<bool> drawn_{false};
  IMenu menu_;
  GrowString filePath_;
  IControl* linked_ = nullptr;
  Role role_;
};
} // namespace Halvaren
