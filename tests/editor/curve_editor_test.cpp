// The distortion-curve editor on its own: drawing into the columns, the preview that only
// displays, the hand-over of a stroke, the popup menu's rows and the CSV dialog, the
// drawing of the two arrays, and the resampling of the columns into curve points.
#include "EditorTestSupport.h"

#include "editor/CurveEditor.h"
#include "graphics/pix/PIX_Combine.h"
#include "core/TextIO.h"
#include "units/Distortion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

using namespace Halvaren;
using namespace qxtest;

namespace
{
// The two instances of the distortion panel, over arrays the test controls.
struct Fixture
{
  TestPlug plug;
  TestGraphics* graphics = MakeEditorGraphics(&plug);
  Log calls;
  FakeCurves editor{calls};
  std::vector<double> curve = std::vector<double>(128, 0.0);
  std::vector<double> shaper = std::vector<double>(128, 0.0);
  std::vector<double> sine = std::vector<double>(120, 0.0);
  std::vector<double> shapedSine = std::vector<double>(120, 0.0);
  IHvDistortionCurveEditor* drawArea = new IHvDistortionCurveEditor(
      &plug, &editor, curve.data(), shaper.data(), 128, 227, Strip(140, 140), IHvDistortionCurveEditor::Role::kDrawArea);
  IHvDistortionCurveEditor* preview = new IHvDistortionCurveEditor(
      &plug, &editor, sine.data(), shapedSine.data(), 120, 45, Strip(131, 47), IHvDistortionCurveEditor::Role::kPreview);

  Fixture()
  {
    graphics->AttachControl(drawArea);
    graphics->AttachControl(preview);
    drawArea->SetLinked(preview);
    plug.AttachGraphics(graphics);
    Clean();
  }
  void Clean()
  {
    for (IControl* c : {static_cast<IControl*>(drawArea), static_cast<IControl*>(preview)})
      while (c->IsDirty())
        c->SetClean();
  }
};

double Identity(int i) { return 1.0 - 2.0 * i / 128.0; }

// The value a pointer at row y gives in the draw area (plot rows 272..400).
double ValueAt(int y) { return 2.0 * ((y - 272) / 128.0 - 0.5); }

TEST(CurveEditor, BothInstancesTakeTheirPlotFromTheImageAndThePointCount)
{
  Fixture f;
  EXPECT_EQ(f.drawArea->GetRect(), IRectangle(227, 266, 367, 406));
  EXPECT_EQ(f.drawArea->PlotRect(), IRectangle(233, 272, 361, 400));
  EXPECT_EQ(f.drawArea->ColumnCount(), 128);
  EXPECT_EQ(f.preview->PlotRect(), IRectangle(50, 271, 171, 308));
  EXPECT_EQ(f.preview->ColumnCount(), 121);
  // A fresh draw area holds the identity line, top right to bottom left.
  for (int i = 0; i < 128; ++i)
    EXPECT_EQ(f.drawArea->Column(i), Identity(i)) << i;
  EXPECT_FALSE(f.drawArea->IsDrawn());
}

struct StrokeCase
{
  const char* name;
  bool drag;
  int x, y, dX;
  const IMouseModifiers* modifiers;
  // Columns expected to change: (column, value); NaN value: 0.7 v + 0.3 identity.
  std::vector<int> setColumns;
  std::vector<int> blendedColumns;
  bool drawn;
};

TEST(CurveEditor, PressesAndDragsWriteTheColumnsUnderAndBeyondThePointer)
{
  const int left = 233;
  const std::vector<StrokeCase> cases = {
      {"press at the plot's top edge", false, left + 10, 272, 0, &kLeft, {10}, {}, true},
      {"press at the plot's bottom edge", false, left + 10, 400, 0, &kLeft, {10}, {}, true},
      {"press 10 pixels above the plot", false, left + 10, 262, 0, &kLeft, {10}, {}, true},
      {"press left of the plot", false, left - 1, 300, 0, &kLeft, {}, {}, false},
      {"press right of the plot", false, left + 128, 300, 0, &kLeft, {}, {}, false},
      {"press without the left button", false, left + 10, 300, 0, &kNoButton, {}, {}, false},
      {"slow drag", true, left + 60, 300, 1, &kLeft, {60}, {59, 61}, true},
      {"fast drag right", true, left + 60, 300, 5, &kLeft, {60, 61, 62, 63, 64, 65}, {59}, true},
      {"fast drag right at the end", true, left + 125, 300, 5, &kLeft, {125, 126, 127}, {124}, true},
      {"fast drag left at the start", true, left + 3, 300, -5, &kLeft, {3, 2, 1, 0}, {4}, true},
      {"drag outside the plot", true, left + 130, 300, 5, &kLeft, {}, {}, false},
      {"drag without the left button", true, left + 60, 300, 5, &kNoButton, {}, {}, false},
  };
  for (const StrokeCase& c : cases)
  {
    SCOPED_TRACE(c.name);
    Fixture f;
    if (c.drag)
      f.drawArea->OnMouseDrag(c.x, c.y, c.dX, 0, c.modifiers);
    else
      f.drawArea->OnMouseDown(c.x, c.y, c.modifiers);
    const double v = ValueAt(c.y);
    for (int i = 0; i < 128; ++i)
    {
      double expected = Identity(i);
      if (std::find(c.setColumns.begin(), c.setColumns.end(), i) != c.setColumns.end())
        expected = v;
      else if (std::find(c.blendedColumns.begin(), c.blendedColumns.end(), i) != c.blendedColumns.end())
        expected = 0.7 * v + 0.3 * Identity(i);
      EXPECT_DOUBLE_EQ(f.drawArea->Column(i), expected) << "column " << i;
    }
    // A stroke that wrote a column is handed over as it is made.
    EXPECT_FALSE(f.drawArea->IsDrawn());
    EXPECT_EQ(f.editor.resamples, c.drawn ? 1 : 0);
    // Every left-button event redraws the area and the preview linked to it.
    EXPECT_TRUE(f.drawArea->IsDirty());
    EXPECT_TRUE(f.preview->IsDirty());
  }
  EXPECT_DOUBLE_EQ(ValueAt(272), -1.0);
  EXPECT_DOUBLE_EQ(ValueAt(400), 1.0);
  EXPECT_LT(ValueAt(262), -1.0);
}

TEST(CurveEditor, APressBringsTheCurveToTheFrontAndTheRightButtonOnlyOpensTheMenu)
{
  Fixture f;
  f.drawArea->SetEmphasis(1);
  f.drawArea->OnMouseDown(233 + 5, 300, &kRight);
  EXPECT_EQ(f.graphics->popupRects.size(), 1u);
  EXPECT_EQ(f.drawArea->Emphasis(), 1);
  EXPECT_FALSE(f.drawArea->IsDrawn());
  EXPECT_EQ(f.drawArea->Column(5), Identity(5));

  f.drawArea->OnMouseDown(233 + 5, 300, &kLeft);
  EXPECT_EQ(f.drawArea->Emphasis(), 0);
}

TEST(CurveEditor, ThePreviewOnlyDisplays)
{
  Fixture f;
  f.preview->SetEmphasis(1);
  std::vector<double> before(121);
  for (int i = 0; i < 121; ++i)
    before[size_t(i)] = f.preview->Column(i);

  f.preview->OnMouseDown(60, 280, &kLeft);
  EXPECT_EQ(f.preview->Emphasis(), 0);
  EXPECT_TRUE(f.preview->IsDirty());
  f.preview->OnMouseDrag(70, 300, 5, 0, &kLeft);
  for (int i = 0; i < 121; ++i)
    EXPECT_EQ(f.preview->Column(i), before[size_t(i)]);
  EXPECT_FALSE(f.preview->IsDrawn());

  // Its draw never asks the plug-in to rewrite the curve.
  f.graphics->Draw(IRectangle(0, 0, 580, 750));
  EXPECT_EQ(f.editor.resamples, 0);
  EXPECT_TRUE(f.calls.empty());
}

TEST(CurveEditor, AStrokeIsHandedOverOnceAsItIsMade)
{
  Fixture f;
  const IRectangle all(0, 0, 580, 750);
  f.graphics->Draw(all);
  EXPECT_EQ(f.editor.resamples, 0); // nothing drawn yet

  f.drawArea->OnMouseDown(240, 300, &kLeft);
  EXPECT_EQ(f.editor.resamples, 1);
  EXPECT_FALSE(f.drawArea->IsDrawn());
  f.graphics->Draw(all);
  EXPECT_EQ(f.editor.resamples, 1);

  // A press that writes no column hands nothing over.
  f.drawArea->OnMouseDown(228, 300, &kLeft);
  f.graphics->Draw(all);
  EXPECT_EQ(f.editor.resamples, 1);

  // Running audio or not, each stroke is handed over once, as it is made.
  f.editor.active = true;
  f.drawArea->OnMouseDrag(250, 300, 2, 0, &kLeft);
  EXPECT_EQ(f.editor.resamples, 2);
  f.graphics->Draw(all);
  EXPECT_EQ(f.editor.resamples, 2);
  EXPECT_FALSE(f.drawArea->TakeDrawn());
}

TEST(CurveEditor, EveryMenuRowRunsItsOwnCommand)
{
  struct Row
  {
    const char* text;
    int32_t flags;
    const char* call; // null: nothing
  };
  const Row rows[] = {
      {"Restore Curve", 0, "action 0"},
      {"Normalize Curve", 0, "action 1"},
      {"Smooth Curve", 0, "action 2"},
      {"Smooth Zero-Crossing", 0, "action 3"},
      {"Add Noise", 0, "action 4"},
      {"Quantize (16-steps)", 0, "action 5"},
      {"Reset (Restore Linear)", 0, "action 7"},
      {"", IMenuEntry::kSeparator, nullptr},
      {"Import Curve from CSV", 0, "import csv /c/curve.csv"},
      {"Export Curve to CSV", 0, "export csv /c/curve.csv"},
  };
  Fixture f;
  IMenu& menu = f.drawArea->Menu();
  ASSERT_EQ(menu.NEntries(), 10);
  for (int i = 0; i < 10; ++i)
  {
    SCOPED_TRACE(i);
    EXPECT_STREQ(menu.GetEntry(i)->text.Get(), rows[i].text);
    EXPECT_EQ(menu.GetEntry(i)->flags, rows[i].flags);
    f.calls.clear();
    f.graphics->menuChoice = gfxtest::ChooseEntry(i);
    f.graphics->chosenFile = "/c/curve.csv";
    f.drawArea->OnMenuChoice();
    if (rows[i].call)
      EXPECT_EQ(f.calls, std::vector<std::string>{rows[i].call});
    else
      EXPECT_TRUE(f.calls.empty());
  }
  // The menu opens under the plot; choosing nothing does nothing.
  EXPECT_EQ(f.graphics->popupRects.back(), f.drawArea->PlotRect());
  f.calls.clear();
  f.graphics->menuChoice = nullptr;
  f.drawArea->OnMenuChoice();
  EXPECT_TRUE(f.calls.empty());
  // Choices beyond the rows are ignored as well.
  f.graphics->menuChoice = gfxtest::ChooseEntry(10);
  f.drawArea->OnMenuChoice();
  EXPECT_TRUE(f.calls.empty());
}

TEST(CurveEditor, TheCsvDialogStartsFromTheLastCurveFileOnlyWhenItFits)
{
  const std::string fits = "/curves/" + std::string(240, 'a') + ".csv"; // 252 characters
  const std::string tooLong = "/curves/" + std::string(300, 'b') + ".csv";
  struct Case
  {
    std::string last;
    std::string start;
  };
  const Case cases[] = {{"", ""}, {fits, fits}, {tooLong, ""}};
  for (const Case& c : cases)
  {
    Fixture f;
    f.editor.lastFile = c.last;
    f.graphics->chosenFile = "/c/new.csv";
    f.graphics->menuChoice = gfxtest::ChooseEntry(9);
    f.drawArea->OnMenuChoice();
    ASSERT_EQ(f.graphics->fileRequests.size(), 1u);
    EXPECT_EQ(f.graphics->fileRequests[0].startFile, c.start);
    EXPECT_EQ(f.graphics->fileRequests[0].action, 1); // save
    EXPECT_EQ(f.graphics->fileRequests[0].extensions, "csv");
    EXPECT_EQ(f.calls, std::vector<std::string>{"export csv /c/new.csv"});
  }
  // A cancelled dialog neither imports nor exports.
  for (int choice : {8, 9})
  {
    Fixture f;
    f.editor.lastFile = "/c/old.csv";
    f.graphics->chosenFile = "";
    f.graphics->menuChoice = gfxtest::ChooseEntry(choice);
    f.drawArea->OnMenuChoice();
    EXPECT_EQ(f.graphics->fileRequests.at(0).action, choice == 9 ? 1 : 0);
    EXPECT_TRUE(f.calls.empty());
  }
}

TEST(CurveEditor, CurveActionNamesCoverEveryCode)
{
  EXPECT_STREQ(GetCurveActionName(6), "More functions in PRO version");
  EXPECT_STREQ(GetCurveActionName(8), "No Vrenn Action");
  EXPECT_STREQ(GetCurveActionName(-1), "Undefined Vrenn Curve Action");
  EXPECT_STREQ(GetCurveActionName(9), "Undefined Vrenn Curve Action");
}

// The grey of the line that ends at point i (bright or dim), as the display shades it.
int Shade(int i, int n, bool bright)
{
  const double t = i >= 1 ? double(i - 1) / n : 0.0;
  const double s = std::sin(3.14159 * t);
  return bright ? 92 + int(163.0 * s) : int(78.0 * s);
}

PIX_Pixel Grey(int c) { return PIX_MakePixel(255, c, c, c); }

TEST(CurveEditor, DrawsTheEmphasisedArrayBrightOverTheOtherDim)
{
  Fixture f;
  std::fill(f.curve.begin(), f.curve.end(), 0.0);   // the zero line, row 336
  std::fill(f.shaper.begin(), f.shaper.end(), 0.5); // row 336 - 32 = 304
  f.curve[10] = 3.0;                                 // held to the top row, 272
  f.curve[20] = std::numeric_limits<double>::quiet_NaN();
  // Point i lies at column 233 + i; the pixel there ends line i and starts line i + 1,
  // which is drawn later.
  f.graphics->Repaint();
  EXPECT_EQ(f.graphics->Pixel(233 + 64, 336), Grey(Shade(65, 128, true)));
  EXPECT_EQ(Shade(65, 128, true), 254);
  EXPECT_EQ(f.graphics->Pixel(233 + 64, 304), Grey(Shade(65, 128, false)));
  EXPECT_EQ(f.graphics->Pixel(233 + 10, 272), Grey(Shade(11, 128, true)));
  EXPECT_EQ(f.graphics->Pixel(233 + 20, 336), Grey(Shade(21, 128, true))); // not a number: the zero line
  EXPECT_EQ(f.graphics->Pixel(233 + 64, 320), PIX_Pixel(0xFF000000));

  f.drawArea->SetEmphasis(1);
  f.graphics->Repaint();
  EXPECT_EQ(f.graphics->Pixel(233 + 64, 336), Grey(Shade(65, 128, false)));
  EXPECT_EQ(f.graphics->Pixel(233 + 64, 304), Grey(Shade(65, 128, true)));

  f.drawArea->SetEmphasis(2);
  f.graphics->Repaint();
  EXPECT_EQ(f.graphics->Pixel(233 + 64, 336), Grey(Shade(65, 128, false)));
  EXPECT_EQ(f.graphics->Pixel(233 + 64, 304), Grey(Shade(65, 128, false)));
}

TEST(CurveEditor, HoverShadesTheControlUntilThePointerLeaves)
{
  Fixture f;
  f.drawArea->OnMouseOver(300, 300, &kNoButton);
  EXPECT_TRUE(f.drawArea->Hovered());
  EXPECT_TRUE(f.drawArea->IsDirty());
  f.graphics->Repaint();
  EXPECT_NE(f.graphics->Pixel(230, 270), PIX_Pixel(0xFF000000));
  f.drawArea->OnMouseOut();
  EXPECT_FALSE(f.drawArea->Hovered());
  EXPECT_TRUE(f.drawArea->IsDirty());
  f.graphics->Repaint();
  EXPECT_EQ(f.graphics->Pixel(230, 270), PIX_Pixel(0xFF000000));
}

// ---- Resampling the columns into curve points

struct ReferenceCase
{
  std::vector<double> columns;
  std::vector<double> points;
};

std::vector<double> Numbers(const std::string& line, const char* key)
{
  std::istringstream in(line);
  std::string word;
  in >> word;
  EXPECT_EQ(word, key);
  std::vector<double> values;
  while (in >> word)
    values.push_back(std::stod(word));
  return values;
}

// Strokes worked through the formulas by tools/curve_resample_reference.py.
std::vector<ReferenceCase> LoadReference()
{
  std::string text;
  if (!TextIO::ReadTextFile(QX_TEST_DATA_DIR "/editor/curve_resample_reference.txt", text))
    return {};
  std::istringstream in(text);
  std::vector<ReferenceCase> cases;
  std::string columns, points;
  while (std::getline(in, columns) && std::getline(in, points))
    cases.push_back({Numbers(columns, "columns"), Numbers(points, "points")});
  return cases;
}

TEST(CurveResampling, MatchesTheReferenceFor128ColumnsInto512Points)
{
  const std::vector<ReferenceCase> cases = LoadReference();
  ASSERT_EQ(cases.size(), 3u);
  for (size_t c = 0; c < cases.size(); ++c)
  {
    SCOPED_TRACE(c);
    ASSERT_EQ(cases[c].columns.size(), 128u);
    ASSERT_EQ(cases[c].points.size(), 512u);
    std::vector<double> points(512, 99.0);
    ResampleColumns(cases[c].columns.data(), 128, points.data(), 512);
    for (int i = 0; i < 512; ++i)
      EXPECT_NEAR(points[size_t(i)], cases[c].points[size_t(i)], 1e-12) << "point " << i;
  }
  // The identity columns give the rising identity curve, exactly on the column grid.
  const std::vector<double>& identity = cases[0].points;
  for (int j = 0; j < 128; ++j)
    EXPECT_DOUBLE_EQ(identity[size_t(4 * j)], -Identity(j));
}

TEST(CurveResampling, HoldsTurnsAndCleansThePoints)
{
  std::vector<double> points(512);
  std::vector<double> columns(128, 0.5);
  ResampleColumns(columns.data(), 128, points.data(), 512);
  for (double p : points)
    EXPECT_DOUBLE_EQ(p, -0.5);

  std::fill(columns.begin(), columns.end(), 2.0);
  ResampleColumns(columns.data(), 128, points.data(), 512);
  for (double p : points)
    EXPECT_DOUBLE_EQ(p, -1.0);

  // A column that is not a number gives 0 at the points that read it: its own grid
  // point and the cubics of columns 62 to 65 between their grid points.
  std::fill(columns.begin(), columns.end(), 0.25);
  columns[64] = std::numeric_limits<double>::quiet_NaN();
  ResampleColumns(columns.data(), 128, points.data(), 512);
  for (int i = 0; i < 512; ++i)
  {
    const bool touched = i == 256 || (i > 4 * 62 && i < 4 * 66 && i % 4 != 0);
    EXPECT_DOUBLE_EQ(points[size_t(i)], touched ? 0.0 : -0.25) << i;
  }

  // Fewer columns than points, and none at all.
  const double two[] = {-1.0, 1.0};
  ResampleColumns(two, 2, points.data(), 512);
  EXPECT_DOUBLE_EQ(points[0], 1.0);
  EXPECT_DOUBLE_EQ(points[256], -1.0);
  ResampleColumns(nullptr, 0, points.data(), 512);
  EXPECT_DOUBLE_EQ(points[100], 0.0);
}
} // namespace
