// Curve files imported and exported from the editor's thread while audio blocks run and
// the host saves states: the audio stage's curve is only ever rewritten between blocks,
// and the two stages end equal (this executable also runs under ThreadSanitizer).
#include "LockWaits.h"
#include "Pacing.h"
#include "QuarnixTestSupport.h"

#include "units/CurveFiles.h"
#include "units/FileTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#if defined(__linux__)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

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
  // Each thread takes a fixed number of steps at its own pace.
  constexpr int kEditorSteps = 60, kBlocks = 300;
  std::thread editor([&] {
    Pacer pacer(std::chrono::milliseconds(2));
    for (int k = 0; k < kEditorSteps; ++k)
    {
      q.ApplyCurveAction(k % 8);
      q.ImportCurveCsv(csv);
      q.ExportCurveWav(wavOut);
      q.ImportCurveWav(wavOut);
      q.ExportCurveCsv(csvOut);
      pacer.Wait();
    }
  });
  Block b(256);
  Pacer pacer(std::chrono::microseconds(400));
  for (int k = 0; k < kBlocks; ++k)
  {
    b.FillSine(0.5, 60.0, k * 256);
    {
      // As the bindings hold it around every block: a block that finds another thread
      // inside (one applying a hand-over at once before audio has started) is not run.
      IEffectBase::AudioBlock block(q);
      if (block)
        b.Run(q);
      if (k % 10 == 0)
      {
        // A host saving the state copies the last curve file the editor may be setting.
        StateChunk state;
        q.SerializeState(state);
      }
    }
    pacer.Wait();
  }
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
  const LoadHolds times = HoldsWhileLoading(q.GetMutex(), int(files.size()), [&] { b.Run(q); },
                                            [&](int k) { loaded.push_back(q.LoadProgram(files[size_t(k)].c_str())); });
  q.OnActivate(false);
  EXPECT_EQ(loaded, std::vector<bool>(files.size(), false));
  EXPECT_EQ(q.GetParam(kParamGateLevel)->Value(), 0.0);
  for (size_t k = 0; k < times.holds.size(); ++k)
    std::printf("load %zu: held the mutex %.3f ms at most; the audio thread waited %.3f ms at most\n", k,
                times.holds[k], times.waits[k]);
  EXPECT_LT(ShortestOfLongest(times.holds, 0, kEach), 1.0);
  EXPECT_LT(ShortestOfLongest(times.holds, kEach, kEach), 1.0);

  // The same file at the caps with a number in its last line loads.
  const std::string atCaps = dir.Write("caps.tqm", programWith(16380, 254, 0, "UiConfig.ScopeZoom = 50;"));
  ASSERT_TRUE(q.LoadProgram(atCaps.c_str()));
  EXPECT_EQ(q.GetParam(kParamGateLevel)->Value(), 0.5);
  EXPECT_EQ(std::string(q.config.LastSelectedProgramFile), existing);
  EXPECT_EQ(q.ScopeZoom(), 50.0);
}
#if defined(__linux__)
// A FIFO drained slowly, a few hundred bytes at a time: a writer blocks as soon as the
// pipe's single page is full, as on a slow or network drive.
class SlowFifo
{
public:
  explicit SlowFifo(const std::string& path) : path_(path)
  {
    // Held open for reading and writing, so that a writer's open never waits for a reader
    // and the small pipe outlives each writer.
    if (mkfifo(path_.c_str(), 0600) == 0)
      fd_ = open(path_.c_str(), O_RDWR | O_NONBLOCK);
    ready_ = fd_ >= 0 && fcntl(fd_, F_SETPIPE_SZ, 4096) >= 0;
    reader_ = std::thread([this] {
      char chunk[256];
      while (!stop_.load())
      {
        if (read(fd_, chunk, sizeof chunk) < 0 && errno != EAGAIN)
          return;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    });
  }
  ~SlowFifo()
  {
    stop_.store(true);
    reader_.join();
    if (fd_ >= 0)
      close(fd_);
  }
  SlowFifo(const SlowFifo&) = delete;
  SlowFifo& operator=(const SlowFifo&) = delete;

  bool Ready() const { return ready_; }
  const char* Path() const { return path_.c_str(); }

private:
  std::string path_;
  int fd_ = -1;
  bool ready_ = false;
  std::atomic<bool> stop_{false};
  std::thread reader_;
};

TEST(QuarnixProgramFiles, SlowWritesNeverKeepTheAudioThreadWaiting)
{
  ScratchDir dir;
  SlowFifo fifo(dir.Path("slow.tqm"));
  ASSERT_TRUE(fifo.Ready());
  Quarnix q;
  Prepare(q, 44100, 64);
  MakeNeutral(q);
  q.OnActivate(true);
  constexpr int kSaves = 5;
  std::vector<double> took;
  std::vector<bool> saved;
  Block b(64);
  b.FillSine(0.5, 60.0);
  const LoadHolds times = HoldsWhileLoading(q.GetMutex(), kSaves, [&] { b.Run(q); }, [&](int) {
    const auto start = std::chrono::steady_clock::now();
    saved.push_back(q.SaveProgram(fifo.Path()));
    took.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  });
  q.OnActivate(false);
  EXPECT_EQ(saved, std::vector<bool>(kSaves, true));
  for (int k = 0; k < kSaves; ++k)
    std::printf("save %d took %.1f ms; held the mutex %.3f ms at most; the audio thread waited %.3f ms at most\n", k,
                took[size_t(k)], times.holds[size_t(k)], times.waits[size_t(k)]);
  // The reader's pace bounds every save from below (a program file is several pages), so
  // each save did wait for its writes.
  EXPECT_GT(*std::min_element(took.begin(), took.end()), 10.0);
  // A save that held the mutex while it waited for its writes would count that wait.
  EXPECT_LT(ShortestOfLongest(times.holds, 0, kSaves), 1.0);
  EXPECT_EQ(std::string(q.config.LastSelectedProgramFile), fifo.Path());
}
#endif
} // namespace
