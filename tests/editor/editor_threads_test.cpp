// Only the window thread touches the editor's controls: automation on the audio thread,
// state loads and program changes on a host thread only mark displays stale, and the
// editor's timer applies them. Run under ThreadSanitizer by the test command.
#include "EditorTestSupport.h"
#include "Pacing.h"

#include "plugin/ParamTable.h"

#include <chrono>
#include <thread>
#include <vector>

using namespace qxtest;
using namespace Halvaren;

TEST(EditorThreads, HandOffsAgainstAnOpenEditorsTimer)
{
  EditorPlug editor;
  Quarnix& plug = *editor.plug;
  Prepare(plug, 44100, 256);
  plug.OnActivate(true);
  StateChunk state;
  ASSERT_TRUE(plug.SerializeState(state));

  // Each thread takes its fixed number of steps at its own pace, as a host runs audio
  // blocks and the window system the editor's timer; the fair plug mutex gives each its
  // turn, so the test lasts as long as its work.
  constexpr int kBlocks = 600, kHostSteps = 150, kTicks = 300;
  std::thread audio([&] {
    std::vector<double> l(256, 0.1), r(256, -0.1), ol(256), orr(256);
    double* in[2] = {l.data(), r.data()};
    double* out[2] = {ol.data(), orr.data()};
    Pacer pacer(std::chrono::microseconds(500));
    for (int k = 0; k < kBlocks; ++k)
    {
      {
        MutexLock lock(plug.GetMutex());
        // Automation arrives with the block, as the bindings deliver it.
        plug.SetParamFromHost(k % kParamOversampling, (k % 7) / 6.0, true);
        plug.ProcessBlock(in, out, 256);
      }
      pacer.Wait();
    }
  });
  std::thread host([&] {
    Pacer pacer(std::chrono::milliseconds(1));
    for (int k = 0; k < kHostSteps; ++k)
    {
      {
        MutexLock lock(plug.GetMutex());
        if (k % 2 == 0)
          plug.UnserializeState(state, 0);
        else
          plug.RestorePreset(k % 10);
      }
      pacer.Wait();
    }
  });
  // The window thread: the timer, tab switches and a full repaint now and then.
  Pacer timer(std::chrono::milliseconds(1));
  for (int i = 0; i < kTicks; ++i)
  {
    editor.Tick();
    if (i % 50 == 0)
    {
      void (Quarnix::*show[3])() = {&Quarnix::ShowPlugInTab, &Quarnix::ShowScopeTab, &Quarnix::ShowAboutTab};
      (plug.*show[i / 50 % 3])();
      editor.gui->RenderAll();
    }
    timer.Wait();
  }
  audio.join();
  host.join();
  // What was marked last shows after one more tick.
  editor.Tick();
  for (IControl* control : editor.BoundTo(kParamFilterBalance))
    EXPECT_DOUBLE_EQ(control->GetValue(), plug.GetParam(kParamFilterBalance)->GetNormalized());
}

// The controls draw what the editor's timer copied for them: a full repaint of any tab
// never takes the plug mutex, so it never waits for an audio block, and a tick with
// nothing stale takes it once, briefly, to copy.
TEST(EditorThreads, DrawingNeverTakesThePlugMutex)
{
  struct WindowHolds : MutexProbe
  {
    void Held() override { holds += std::this_thread::get_id() == window ? 1 : 0; }
    void Released() override {}
    std::thread::id window = std::this_thread::get_id();
    int holds = 0;
  };
  EditorPlug editor;
  Quarnix& plug = *editor.plug;
  WindowHolds probe;
  plug.GetMutex().SetProbe(&probe);
  void (Quarnix::*show[3])() = {&Quarnix::ShowPlugInTab, &Quarnix::ShowScopeTab, &Quarnix::ShowAboutTab};
  for (auto tab : show)
  {
    (plug.*tab)();
    editor.Tick();
    editor.Tick();
    probe.holds = 0;
    editor.gui->Repaint();
    EXPECT_EQ(probe.holds, 0);
    editor.Tick();
    EXPECT_EQ(probe.holds, 1);
  }
  plug.GetMutex().SetProbe(nullptr);
}
