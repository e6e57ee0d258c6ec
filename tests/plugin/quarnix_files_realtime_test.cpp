// Curve files imported and exported from the editor's thread while audio blocks run and
// the host saves states: the audio stage's curve is only ever rewritten between blocks,
// and the two stages end equal (this executable also runs under ThreadSanitizer).
#include "LockWaits.h"
#include "QuarnixTestSupport.h"

#include "units/CurveFiles.h"
#include "units/FileTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

using namespace Halvaren;
using namespace qxtest;

namespace
{
TEST(QuarnixCurveFiles, CurveFileHandOffsWhileAudioRuns)
{
  ScratchDir dir;
  std::vector<double> shape(kCurvePoints);
  for (int i = 0; i < kCurvePoints; ++i)
    shape[i] = std::tanh(5.0 * (2.0 * i / 511.0 - 1.0));
  const GrowString csv(dir.Write("in.csv", CurveToText(shape.data(), kCurvePoints)).c_str());
  const GrowString wavOut(dir.Path("out.wav").c_str());
  const GrowString csvOut(dir.Path("out.csv").c_str());

  Quarnix q;
  Prepare(q, 44100, 256);
  MakeNeutral(q);
  SetParam(q, kParamDistortionOnOff, 1.0);
  SetParam(q, kParamDistortionAmount, 0.6);
  q.OnActivate(true);
  std::atomic<bool> stop{false};
  std::thread editor([&] {
    for (int k = 0; !stop.load(); ++k)
    {
      q.pendingCurveAction = k % 8;
      q.ImportCurveCsv(csv);
      q.ExportCurveWav(wavOut);
      q.ImportCurveWav(wavOut);
      q.ExportCurveCsv(csvOut);
      std::this_thread::yield();
    }
  });
  Block b(256);
  for (int k = 0; k < 300; ++k)
  {
    b.FillSine(0.5, 60.0, k * 256);
    MutexLock lock(q.GetMutex()); // as the bindings hold it around every block
    b.Run(q);
    if (k % 10 == 0)
    {
      // A host saving the state copies the last curve file the editor may be setting.
      StateChunk state;
      q.SerializeState(state);
    }
  }
  stop = true;
  editor.join();
  q.OnActivate(false);

  MutexLock lock(q.GetMutex());
  const DistortionCurve* preview = q.PreviewStage().distortion.GetCurrentCurve();
  const DistortionCurve* audio = q.AudioStage().distortion.GetCurrentCurve();
  for (int i = 0; i < kCurvePoints; ++i)
    ASSERT_EQ(preview->current.data[i], audio->current.data[i]) << i;
  for (double v : b.outLeft)
    ASSERT_TRUE(std::isfinite(v));
}

TEST(QuarnixProgramFiles, LargeHostileFilesNeverKeepTheAudioThreadWaiting)
{
  ScratchDir dir;
  const std::string existing = dir.Write("existing.tqm", "Name = Existing;\n");
  const std::string pathLine = "Config.LastSelectedProgramFile = " + existing + ";\r\n";
  auto programWith = [&](size_t programLines, size_t sectionLines, size_t minBytes, const std::string& last) {
    std::string text = "[Quarnix_Program]\r\nName = Hostile;\r\nGate = 0.5;\r\n";
    for (size_t i = 0; i < programLines; ++i)
      text += pathLine;
    text += "[Quarnix_Config]\r\n";
    for (size_t i = 0; i < sectionLines || text.size() < minBytes; ++i)
      text += pathLine;
    return text + last;
  };
  // Far larger than a program file; and as large as one may be, every line naming an
  // existing file, refused only by its last line. Both are read whole and refused.
  const std::string huge = dir.Write("huge.tqm", programWith(0, 0, 24u << 20, ""));
  const std::string refusedAtCaps = dir.Write("refused.tqm", programWith(16380, 254, 0, "UiConfig.ScopeZoom = nan;"));

  Quarnix q;
  Prepare(q, 44100, 64);
  MakeNeutral(q);
  q.OnActivate(true);
  std::vector<bool> loaded;
  constexpr size_t kEach = 5;
  std::vector<std::string> files(kEach, huge);
  files.resize(2 * kEach, refusedAtCaps);
  Block b(64);
  b.FillSine(0.5, 60.0);
  const std::vector<double> longest = LongestWaitsWhileLoading(
      q.GetMutex(), int(files.size()), [&] { b.Run(q); },
      [&](int k) { loaded.push_back(q.LoadProgram(files[size_t(k)].c_str())); });
  q.OnActivate(false);
  EXPECT_EQ(loaded, std::vector<bool>(files.size(), false));
  EXPECT_EQ(q.GetParam(kParamGateLevel)->Value(), 0.0);
  for (size_t k = 0; k < longest.size(); ++k)
    std::printf("load %zu: the audio thread waited at most %.3f ms\n", k, longest[k]);
  EXPECT_LT(ShortestOfLongestWaits(longest, 0, kEach), 1.0);
  EXPECT_LT(ShortestOfLongestWaits(longest, kEach, kEach), 1.0);

  // The same file at the caps with a number in its last line loads.
  const std::string atCaps = dir.Write("caps.tqm", programWith(16380, 254, 0, "UiConfig.ScopeZoom = 50;"));
  ASSERT_TRUE(q.LoadProgram(atCaps.c_str()));
  EXPECT_EQ(q.GetParam(kParamGateLevel)->Value(), 0.5);
  EXPECT_EQ(std::string(q.config.LastSelectedProgramFile), existing);
  EXPECT_EQ(q.ScopeZoom(), 50.0);
}
} // namespace
