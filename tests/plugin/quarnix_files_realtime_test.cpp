// Curve files imported and exported from the editor's thread while audio blocks run and
// the host saves states: the audio stage's curve is only ever rewritten between blocks,
// and the two stages end equal (this executable also runs under ThreadSanitizer).
#include "QuarnixTestSupport.h"

#include "units/CurveFiles.h"
#include "units/FileTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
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
} // namespace
