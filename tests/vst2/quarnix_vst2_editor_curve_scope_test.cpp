// The real 32-bit module's editor in a host window under Wine: a curve drawn with posted
// mouse messages reaches the state and a fresh instance loads the same points, and the
// scope tab opens while audio runs.
#include "Vst2ModuleEditor.h"
#include "tests/EditorHostSupport.h"

#include <windows.h>

#include <cmath>
#include <cstring>
#include <vector>

using namespace qxtest;

namespace
{
// The program chunk: an 8-byte header, then the state with the editor values at byte 36
// and the 512 curve points at byte 5200.
constexpr size_t kStateAt = 8;
constexpr size_t kVisibleTabAt = kStateAt + 36;
constexpr size_t kCurveAt = kStateAt + 5200;
constexpr size_t kCurveBytes = 512 * sizeof(double);

std::vector<char> ProgramChunk(AEffect* e)
{
  void* data = nullptr;
  const VstIntPtr size = Dispatch(e, effGetChunk, 1, 0, &data);
  if (size <= 0 || !data)
    return {};
  return std::vector<char>(static_cast<char*>(data), static_cast<char*>(data) + size);
}

double DoubleAt(const std::vector<char>& chunk, size_t offset)
{
  double v = 0.0;
  std::memcpy(&v, chunk.data() + offset, sizeof v);
  return v;
}

// The module with one open instance whose editor is open in a host's window.
struct ModuleEditor : LoadedModule
{
  EditorHostWindow window;
  HWND editor = nullptr;

  ModuleEditor()
  {
    if (!effect)
      return;
    Dispatch(effect, effSetSampleRate, 0, 0, nullptr, float(kScenarioRate));
    Dispatch(effect, effSetBlockSize, 0, kScenarioBlock);
    if (Dispatch(effect, effEditOpen, 0, 0, window.Get()) == 1)
      editor = window.Editor();
  }
  ~ModuleEditor()
  {
    if (editor)
      Dispatch(effect, effEditClose);
  }
};

class QuarnixVst2EditorCurveScope : public ::testing::Test
{
protected:
  void SetUp() override
  {
    if (!HaveDisplay())
      QX_SKIP_UNLESS_REQUIRED("no display");
    ASSERT_NE(m.effect, nullptr) << QX_MODULE_PATH;
    ASSERT_NE(m.editor, nullptr);
  }
  ModuleEditor m;
};

TEST_F(QuarnixVst2EditorCurveScope, ACurveDrawnWithTheMouseTravelsInTheState)
{
  Pump(100);
  const std::vector<char> before = ProgramChunk(m.effect);
  ASSERT_GE(before.size(), kCurveAt + kCurveBytes);

  // A stroke across the draw area (plot x 233..360, y 272..399) at row 280: value
  // 2 x (8 / 128 - 0.5) = -0.875 in screen orientation, the curve point +0.875. Audio is
  // not running, so the editor's own paint hands the stroke to the curve.
  PostMessageA(m.editor, WM_LBUTTONDOWN, MK_LBUTTON, At(243, 280));
  for (int x = 244; x <= 300; x += 4)
    PostMessageA(m.editor, WM_MOUSEMOVE, MK_LBUTTON, At(x, 280));
  PostMessageA(m.editor, WM_LBUTTONUP, 0, At(300, 280));
  Pump(400);

  const std::vector<char> after = ProgramChunk(m.effect);
  ASSERT_EQ(after.size(), before.size());
  EXPECT_NE(std::memcmp(before.data() + kCurveAt, after.data() + kCurveAt, kCurveBytes), 0);
  // Column 30 (x 263) gives point 120.
  EXPECT_DOUBLE_EQ(DoubleAt(after, kCurveAt + 120 * sizeof(double)), 0.875);

  // A fresh instance takes the same 512 points from the state.
  AEffect* fresh = m.pluginMain(&HostCallback);
  ASSERT_NE(fresh, nullptr);
  Dispatch(fresh, effOpen);
  EXPECT_EQ(Dispatch(fresh, effSetChunk, 1, VstIntPtr(after.size()), const_cast<char*>(after.data())), 1);
  const std::vector<char> loaded = ProgramChunk(fresh);
  ASSERT_GE(loaded.size(), kCurveAt + kCurveBytes);
  EXPECT_EQ(std::memcmp(loaded.data() + kCurveAt, after.data() + kCurveAt, kCurveBytes), 0);
  Dispatch(fresh, effClose);
}

TEST_F(QuarnixVst2EditorCurveScope, TheScopeTabOpensWhileAudioRuns)
{
  Dispatch(m.effect, effMainsChanged, 0, 1);
  std::vector<double> trace;
  int frame = 0;
  for (int k = 0; k < 10; ++k, frame += kScenarioBlock)
    ScenarioBlock<float>(m.effect, frame, &trace);
  // The scope tab's button at (250, 705), 80 x 25; blocks go on while the editor paints.
  PostMessageA(m.editor, WM_LBUTTONDOWN, MK_LBUTTON, At(290, 715));
  PostMessageA(m.editor, WM_LBUTTONUP, 0, At(290, 715));
  for (int k = 0; k < 40; ++k, frame += kScenarioBlock)
  {
    ScenarioBlock<float>(m.effect, frame, &trace);
    Pump(10);
  }
  const std::vector<char> state = ProgramChunk(m.effect);
  ASSERT_GE(state.size(), kVisibleTabAt + sizeof(double));
  EXPECT_EQ(DoubleAt(state, kVisibleTabAt), 1.0);
  for (double v : trace)
    ASSERT_TRUE(std::isfinite(v));
  // And back to the plug-in tab at (170, 705).
  Click(m.editor, 210, 715);
  EXPECT_EQ(DoubleAt(ProgramChunk(m.effect), kVisibleTabAt), 0.0);
  Dispatch(m.effect, effMainsChanged, 0, 0);
}
} // namespace
