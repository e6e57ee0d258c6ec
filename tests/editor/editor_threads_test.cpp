// Only the window thread touches the editor's controls: automation on the audio thread,
// state loads and program changes on a host thread only mark displays stale, and the
// editor's timer applies them. Run under ThreadSanitizer by the test command.
#include "EditorTestSupport.h"

#include "plugin/ParamTable.h"

#include <atomic>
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

  std::atomic<bool> stop{false};
  std::thread audio([&] {
    std::vector<double> l(256, 0.1), r(256, -0.1), ol(256), orr(256);
    double* in[2] = {l.data(), r.data()};
    double* out[2] = {ol.data(), orr.data()};
    int k = 0;
    while (!stop.load())
    {
      MutexLock lock(plug.GetMutex());
      // Automation arrives with the block, as the bindings deliver it.
      plug.SetParamFromHost(k % kParamOversampling, (k % 7) / 6.0, true);
      plug.ProcessBlock(in, out, 256);
      ++k;
    }
  });
  std::thread host([&] {
    int k = 0;
    while (!stop.load())
    {
      MutexLock lock(plug.GetMutex());
      if (k % 2 == 0)
        plug.UnserializeState(state, 0);
      else
        plug.RestorePreset(k % 10);
      ++k;
    }
  });
  // The window thread: the timer, tab switches and a full repaint now and then.
  for (int i = 0; i < 300; ++i)
  {
    editor.Tick();
    if (i % 50 == 0)
    {
      void (Quarnix::*show[3])() = {&Quarnix::ShowPlugInTab, &Quarnix::ShowScopeTab, &Quarnix::ShowAboutTab};
      (plug.*show[i / 50 % 3])();
      editor.gui->RenderAll();
    }
  }
  stop = true;
  audio.join();
  host.join();
  // What was marked last shows after one more tick.
  editor.Tick();
  for (IControl* control : editor.BoundTo(kParamFilterBalance))
    EXPECT_DOUBLE_EQ(control->GetValue(), plug.GetParam(kParamFilterBalance)->GetNormalized());
}
