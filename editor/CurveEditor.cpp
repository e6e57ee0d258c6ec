/*
 * Runs the curve editor control. A left-button stroke on the draw area writes one value per plot
 * column into atomics and raises drawn_, and the editor interface then resamples those columns
 * into the plug-in's curve, through ResampleColumns. The right button pops up a menu built from
 * kMenu, whose chosen row leads either to a curve action or to a CSV file dialog. Drawing paints
 * the two plug-in arrays as shaded polylines, the emphasised one bright and on top, and then the
 * hover frame. Whichever of Edited or Draw clears drawn_ calls ResampleDrawnCurve, so each stroke
 * is handed over once.
 */
#include "editor/CurveEditor.h"

#include "graphics/IGraphics.h"
#include "graphics/pix/PIX_Draw.h"
#include "plugin/IEffectBase.h"
#include "units/Distortion.h"

#include <algorithm>
#include <cmath>

namespace Halvaren
{
// Rows of kMenu with null text take their label from here, so these strings are what the menu
// shows.
const char* GetCurveActionName(int32_t code)
{
  switch (code)
  {
  case kCurveActionRestore:
    return "Restore Curve";
  case kCurveActionNormalize:
    return "Normalize Curve";
  case kCurveActionSmooth:
    return "Smooth Curve";
  case kCurveActionSmoothZeroCrossing:
    return "Smooth Zero-Crossing";
  case kCurveActionAddNoise:
    return "Add Noise";
  case kCurveActionQuantize:
    return "Quantize (16-steps)";
  case kCurveActionInert:
    return "More functions in PRO version";
  case kCurveActionResetLinear:
    return "Reset (Restore Linear)";
  case kCurveActionNone:
    return "No Vrenn Action";
  default:
    return "Undefined Vrenn Curve Action";
  }
}

// count <= 0 writes nothing; a null or empty column array gives count zeros.
void ResampleColumns(const double* columns, int32_t n, double* points, int32_t count)
{
  if (count <= 0)
    return;
  if (n <= 0 || columns == nullptr)
  {
    std::fill(points, points + count, 0.0);
    return;
  }
  // Each column spans 1/n of the unit range that the points sample.
  const double width = 1.0 / double(n);
  // Clamping the index repeats the end columns, so the cubic's outer neighbours exist at both
  // edges.
  auto at = [&](int32_t k) { return columns[std::clamp(k, 0, n - 1)]; };
  for (int32_t i = 0; i < count; ++i)
  {
    // x runs over [0, 1) in steps of 1/count and never reaches 1.
    const double x = std::clamp(double(i) / double(count), 0.0, 1.0);
    // For example, n = 200, count = 512, i = 300 gives x = 0.5859375, so x * n = 117.1875, k = 117
    // and t = 0.1875.
    int32_t k = static_cast<int32_t>(std::floor(x * double(n)));
    if (k >= n)
      k = n - 1;
    const double t = std::fmod(x, width) / width;
    double y;
    // At a column boundary the value is taken as it is, with no interpolation.
    if (t == 1.0)
      y = at(k + 1);
    else if (t == 0.0)
      y = at(k);
    else
    {
      const double y0 = at(k - 1), y1 = at(k), y2 = at(k + 1), y3 = at(k + 2);
      // At t = 0 the cubic gives y1 and at t = 1 it gives a0 + a1 + a2 + y1 = y2, so the curve
      // passes through the two columns that bracket the point.
      const double a0 = y3 - y2 - y0 + y1;
      const double a1 = y0 - y1 - a0;
      const double a2 = y2 - y0;
      y = ((a0 * t + a1) * t + a2) * t + y1;
    }
    // The columns are stored upside down; a NaN fails both comparisons of the clamp and
    // becomes 0 here.
    const double point = -std::clamp(y, -1.0, 1.0);
    points[i] = std::isfinite(point) ? point : 0.0;
  }
}

namespace
{
using Row = IHvDistortionCurveEditor::MenuRow;
using Command = IHvDistortionCurveEditor::MenuCommand;

// Every shown position maps to its command here: the action codes skip the inert 6, so
// a position is never taken for a code.
const std::array<Row, IHvDistortionCurveEditor::kMenuRows> kMenu = {{
    {nullptr, 0, Command::kCurveAction, kCurveActionRestore},
    {nullptr, 0, Command::kCurveAction, kCurveActionNormalize},
    {nullptr, 0, Command::kCurveAction, kCurveActionSmooth},
    {nullptr, 0, Command::kCurveAction, kCurveActionSmoothZeroCrossing},
    {nullptr, 0, Command::kCurveAction, kCurveActionAddNoise},
    {nullptr, 0, Command::kCurveAction, kCurveActionQuantize},
    {nullptr, 0, Command::kCurveAction, kCurveActionResetLinear},
    {"", IMenuEntry::kSeparator, Command::kNone, kCurveActionNone},
    {"Import Curve from CSV", 0, Command::kImportCsv, kCurveActionNone},
    {"Export Curve to CSV", 0, Command::kExportCsv, kCurveActionNone},
}};

// Moves every edge inward by margin; a negative margin grows the rectangle.
IRectangle Shrunk(const IRectangle& r, int32_t margin)
{
  return IRectangle(r.left + margin, r.top + margin, r.right - margin, r.bottom - margin);
}

int32_t Trunc(double v)
{
  return PIX_TruncToInt(v);
}
} // namespace

// The same table the constructor fills the menu from, so a chosen index means the same row here.
const std::array<Row, IHvDistortionCurveEditor::kMenuRows>& IHvDistortionCurveEditor::MenuTable()
{
  return kMenu;
}

IHvDistortionCurveEditor::IHvDistortionCurveEditor(IEffectBase* plug, IVrennCurveEditor* editor,
                                                   const double* primary, const double* secondary,
                                                   int32_t pointCount, int32_t x, const IBitmapStrip& strip,
                                                   Role role)
    : IHvHoverFramed(plug, x, 266, strip), editor_(editor), primary_(primary), secondary_(secondary),
      pointCount_(std::max(pointCount, 0)), role_(role)
{
  // The margin makes the plot about pointCount pixels wide and takes the same inset from top and
  // bottom. For example, a width of 300 with 256 points gives a margin of 22.
  plotRect_ = Shrunk(rect_, (rect_.W() - pointCount_) / 2);
  plotWidth_ = double(plotRect_.right - plotRect_.left);
  // Integer division, so an odd plot height puts the zero line half a pixel above the exact
  // middle.
  halfHeight_ = double((plotRect_.bottom - plotRect_.top) / 2);
  // The zero line sits halfHeight_ below the plot top, and +1 lands on the top edge itself.
  offset_ = halfHeight_;
  // A plot wider than kMaxColumns keeps only the first 256 columns; a negative width gives none.
  columnCount_ = std::clamp(plotRect_.right - plotRect_.left, 0, kMaxColumns);
  // The identity line, rising from the bottom left to the top right of the plot.
  for (int32_t i = 0; i < kMaxColumns; ++i)
    columns_[size_t(i)].store(i < columnCount_ ? 1.0 - 2.0 * double(i) / plotWidth_ : 0.0,
                              std::memory_order_relaxed);
  // Entries are added in kMenu order, so the menu's chosenIndex indexes kMenu directly.
  for (const MenuRow& row : kMenu)
    menu_.AddEntry(new IMenuEntry(row.text ? row.text : GetCurveActionName(row.action), row.flags));
}

// Any index outside the plot reads as 0.
double IHvDistortionCurveEditor::Column(int32_t i) const
{
  return i >= 0 && i < columnCount_ ? ColumnValue(i) : 0.0;
}

// Each column is loaded on its own, so a copy taken during a stroke can mix old and new values.
int32_t IHvDistortionCurveEditor::CopyColumns(double* out) const
{
  for (int32_t i = 0; i < columnCount_; ++i)
    out[i] = ColumnValue(i);
  return columnCount_;
}

// Values past the plot's columns are ignored, and n <= 0 writes nothing.
void IHvDistortionCurveEditor::SetColumns(const double* values, int32_t n)
{
  const int32_t count = std::min(n, columnCount_);
  for (int32_t i = 0; i < count; ++i)
    WriteColumn(i, values[i]);
}

void IHvDistortionCurveEditor::WriteColumn(int32_t column, double value)
{
  columns_[size_t(column)].store(value, std::memory_order_relaxed);
}

// Column and value are set even when nothing is written, so callers can still use them.
bool IHvDistortionCurveEditor::WriteAtPointer(int32_t x, int32_t y, const IMouseModifiers* modifiers,
                                              int32_t& column, double& value)
{
  // Rows above or below the plot give values beyond -1 or +1; the resampling holds them.
  column = x - plotRect_.left;
  // The top row maps to -1 and the bottom row to +1. For example, with top 10, bottom 110 and y =
  // 35: 2 * (0.25 - 0.5) = -0.5.
  value = 2.0 * (double(y - plotRect_.top) / double(plotRect_.bottom - plotRect_.top) - 0.5);
  if (column < 0 || column >= columnCount_ || !modifiers || !modifiers->left)
    return false;
  WriteColumn(column, value);
  return true;
}

// The control and its linked one are redrawn even when the pointer wrote nothing.
void IHvDistortionCurveEditor::Edited(bool wroteColumn)
{
  // The release store publishes the columns to whoever takes the flag: the stroke is
  // handed over to the audio side at once, so it sounds from the next block on.
  if (wroteColumn)
  {
    drawn_.store(true, std::memory_order_release);
    if (editor_ && TakeDrawn())
      editor_->ResampleDrawnCurve();
  }
  SetDirty(true);
  if (linked_)
    linked_->SetDirty(true);
}

void IHvDistortionCurveEditor::OnMouseDown(int32_t x, int32_t y, const IMouseModifiers* modifiers)
{
  // The right button opens the menu in both roles, before the preview check.
  if (modifiers && modifiers->right)
  {
    OnMenuChoice();
    return;
  }
  // A left press brings the primary array to the front again.
  emphasis_ = 0;
  if (role_ == Role::kPreview)
  {
    SetDirty(true);
    return;
  }
  int32_t column = 0;
  double value = 0.0;
  Edited(WriteAtPointer(x, y, modifiers, column, value));
}

void IHvDistortionCurveEditor::OnMouseDrag(int32_t x, int32_t y, int32_t dX, int32_t, const IMouseModifiers* modifiers)
{
  if (role_ == Role::kPreview)
    return;
  int32_t column = 0;
  double value = 0.0;
  const bool write = WriteAtPointer(x, y, modifiers, column, value);
  if (write)
  {
    // The two neighbours move 70% of the way to the new value, which softens single-column spikes.
    if (column - 1 >= 0)
      WriteColumn(column - 1, 0.7 * value + 0.3 * ColumnValue(column - 1));
    if (column + 1 < columnCount_)
      WriteColumn(column + 1, 0.7 * value + 0.3 * ColumnValue(column + 1));
    // A fast stroke fills the columns it jumped over beyond the pointer.
    if (dX > 1)
      for (int32_t c = column + 1; c <= column + dX && c < columnCount_; ++c)
        WriteColumn(c, value);
    if (dX < -1)
      for (int32_t c = column - 1; c >= column + dX && c >= 0; --c)
        WriteColumn(c, value);
  }
  Edited(write);
}

void IHvDistortionCurveEditor::OnMenuChoice()
{
  IGraphics* graphics = plug_ ? plug_->GetGraphics() : nullptr;
  if (!graphics)
    return;
  // A dismissed menu leaves the index at -1, which CarryOut rejects.
  menu_.chosenIndex = -1;
  graphics->PopupMenu(&menu_, plotRect_, [this](IMenu* chosen) { CarryOut(chosen); });
}

void IHvDistortionCurveEditor::CarryOut(IMenu* chosen)
{
  // Only this control's menu, with an index inside kMenu, is acted on.
  if (chosen != &menu_ || chosen->chosenIndex < 0 || chosen->chosenIndex >= kMenuRows)
    return;
  const MenuRow& row = kMenu[size_t(chosen->chosenIndex)];
  switch (row.command)
  {
  case Command::kCurveAction:
    if (editor_)
      editor_->ApplyCurveAction(row.action);
    break;
  case Command::kImportCsv:
  case Command::kExportCsv:
    RunFileCommand(row.command);
    break;
  // The separator row is kNone, so choosing it does nothing.
  case Command::kNone:
    break;
  }
}

void IHvDistortionCurveEditor::RunFileCommand(MenuCommand command)
{
  IGraphics* graphics = plug_ ? plug_->GetGraphics() : nullptr;
  if (!graphics || !editor_)
    return;
  // The dialog starts from the last curve file only when the dialog can take its whole
  // path; otherwise it starts without a name rather than from a cut one.
  const std::string last = editor_->GetLastCurveFile();
  // A path longer than kMaxDialogPath starts the dialog with an empty name.
  filePath_.Set(!last.empty() && last.size() <= size_t(kMaxDialogPath) ? last.c_str() : "");
  const bool save = command == Command::kExportCsv;
  // The export command passes 1 and the import command passes 0, with the same csv extension for
  // both.
  graphics->AskForFile(filePath_.Get(), save ? 1 : 0, "", "csv", [this, save](const char* file, const char*) {
    filePath_.Set(file ? file : "");
    // A null or empty result leaves the curve untouched.
    if (filePath_.GetLength() == 0 || !editor_)
      return;
    if (save)
      editor_->ExportCurveCsv(filePath_);
    else
      editor_->ImportCurveCsv(filePath_);
  });
}

void IHvDistortionCurveEditor::DrawArray(IGraphics* graphics, const double* values, bool bright) const
{
  PIX_IBitmap* bitmap = graphics->GetDrawBitmap();
  if (!bitmap || !values || pointCount_ <= 0)
    return;
  // Point i lies at i/n of the plot width, so the last point stops one step short of the right
  // edge.
  const double n = double(pointCount_);
  // The points in device pixels, so that a larger scale draws the curve at its own
  // resolution rather than the layout's.
  const DrawScale& scale = graphics->GetScale();
  const double f = scale.Factor();
  auto point = [&](int32_t i, int32_t& px, int32_t& py) {
    double v = values[i];
    if (!std::isfinite(v))
      v = 0.0;
    if (clampValues_)
      v = std::clamp(v, -1.0, 1.0);
    const double x = double(plotRect_.left) + double(i) / n * plotWidth_;
    // v = +1 lands on the plot top and v = -1 on top + 2 * halfHeight_.
    const double y = double(plotRect_.top) + offset_ - v * halfHeight_;
    px = Trunc(scale.IsOne() ? x : x * f);
    py = Trunc(scale.IsOne() ? y : y * f);
  };
  int32_t px = 0, py = 0;
  // Starting from point 0 makes the first segment zero length, so every following segment joins
  // the previous point.
  point(0, px, py);
  for (int32_t i = 0; i < pointCount_; ++i)
  {
    int32_t x = 0, y = 0;
    point(i, x, y);
    // Brightness follows a half sine over the width, dark at the ends and brightest in the middle:
    // 92 to 255 for the bright array, 0 to 78 for the dim one.
    const double t = i >= 1 ? double(i - 1) / n : 0.0;
    const double s = std::sin(3.14159 * t);
    const int c = bright ? 92 + static_cast<int>(163.0 * s) : static_cast<int>(78.0 * s);
    DeviceLine(bitmap, scale, px, py, x, y, PIX_MakePixel(255, c, c, c), 1.0f, PIX_BLEND_USE_SOURCE_ALPHA, false);
    px = x;
    py = y;
  }
}

bool IHvDistortionCurveEditor::Draw(IGraphics* graphics)
{
  // The base image is drawn first so that the curves lie over it.
  const bool result = IBitmapControl::Draw(graphics);
  // A stroke nobody took yet (the drawing hands each one over as it is made).
  if (role_ == Role::kDrawArea && editor_ && TakeDrawn())
    editor_->ResampleDrawnCurve();
  // The dim array is drawn first so that the bright one lies on top where they cross.
  switch (emphasis_)
  {
  case 0:
    DrawArray(graphics, secondary_, false);
    DrawArray(graphics, primary_, true);
    break;
  case 1:
    DrawArray(graphics, primary_, false);
    DrawArray(graphics, secondary_, true);
    break;
  default:
    DrawArray(graphics, primary_, false);
    DrawArray(graphics, secondary_, false);
    break;
  }
  // Under the pointer, the hover frame over the curves.
  constexpr float kHoverFillWeight = 0.25f;
  // The control reports drawing when either the image or the frame drew.
  return DrawHoverFrame(graphics, kHoverFillWeight) || result;
}
} // namespace Halvaren
