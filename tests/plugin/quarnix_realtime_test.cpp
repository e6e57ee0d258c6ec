// The audio block on the host's audio thread: it allocates nothing, and the editor's
// hand-offs (curve actions, peak resets, scope freeze, tab and zoom) are safe to make
// while it runs (this executable also runs under ThreadSanitizer).
#include "QuarnixTestSupport.h"

#include "editor/CurveEditor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <thread>
#include <vector>

namespace
{
std::atomic<bool> g_counting{false};
std::atomic<long> g_allocations{0};

void* Allocate(std::size_t n)
{
  if (g_counting.load(std::memory_order_relaxed))
    g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1))
    return p;
  throw std::bad_alloc();
}
} // namespace

void* operator new(std::size_t n) { return Allocate(n); }
void* operator new[](std::size_t n) { return Allocate(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

using namespace Halvaren;
using namespace qxtest;

namespace
{
constexpr EditorTab kEveryTab[] = {EditorTab::PlugIn, EditorTab::Scope, EditorTab::About};

TEST(QuarnixRealtime, TheAudioBlockAllocatesNothing)
{
  Quarnix q;
  Prepare(q, 48000, 512);
  q.OnActivate(true);
  ASSERT_TRUE(q.RestorePreset(71)); // the tempo-synchronised phaser program
  SetParam(q, kParamDistortionOnOff, 1.0);
  SetParam(q, kParamShaperAmount, 0.8);
  SetParam(q, kParamLimiterMode, 1.0);
  Block b(512);
  q.sent.reserve(4096); // the test binding's own record of what reached the host

  g_allocations = 0;
  g_counting = true;
  for (int k = 0; k < 300; ++k)
  {
    b.FillSine(0.9, 41.0 + k % 7, k * 512);
    SetParam(q, kParamDistortionType, (k % 43) / 42.0);
    SetParam(q, kParamDistortionAmount, (k % 10) / 10.0);
    SetParam(q, kParamRingModFrequency, (k % 5) / 5.0);
    SetParam(q, kParamEqBass, (k % 3) / 2.0);
    q.pendingCurveAction = k % 9;
    q.peakResetRequest = k % 11 == 0;
    q.SetVisibleTab(kEveryTab[k % 3]);
    q.SetScopeZoom(10 + k);
    q.tempo = 100.0 + k % 4;
    b.Run(q);
  }
  g_counting = false;
  EXPECT_EQ(g_allocations.load(), 0);
}

TEST(QuarnixRealtime, EditorHandOffsWhileAudioRuns)
{
  Quarnix q;
  Prepare(q, 44100, 256);
  MakeNeutral(q);
  q.OnActivate(true);
  std::atomic<bool> stop{false};
  std::vector<ScopeEntry> ring(ScopeRing::kCapacity);
  IBitmapStrip strip;
  strip.width = strip.height = 140;
  IHvDistortionCurveEditor drawArea(&q, &q, q.curveValues, q.shaperValues, 128, 227, strip,
                                    IHvDistortionCurveEditor::Role::kDrawArea);
  IHvDistortionCurveEditor* const shown = q.curveEditor;
  q.curveEditor = &drawArea;
  const IMouseModifiers left{true, false, false, false, false};
  std::thread editor([&] {
    int k = 0;
    while (!stop.load())
    {
      q.pendingCurveAction = k % 8;
      q.peakResetRequest = true;
      q.scopeFrozen = k % 2 == 0;
      q.SetVisibleTab(kEveryTab[k % 3]);
      q.SetScopeZoom(10 + k % 490);
      (void)q.peakLeft.load();
      (void)q.peakRight.load();
      // A stroke on the curve editor's draw area, and the editor's timer refreshing the
      // curve displays that the audio block asked for.
      drawArea.OnMouseDrag(233 + k % 128, 272 + k % 100, k % 5 - 2, 0, &left);
      q.ApplyCurveDisplay();
      // The scope display's copy of the ring, and the tab switch that clears it to gaps.
      (void)q.scopeRing.Snapshot(ring.data());
      if (k % 64 == 0)
        q.scopeRing.FillGaps();
      ++k;
      std::this_thread::yield();
    }
  });
  Block b(256);
  bool finite = true;
  for (int k = 0; k < 400; ++k)
  {
    b.FillSine(0.5, 60.0, k * 256);
    MutexLock lock(q.GetMutex()); // as the bindings hold it around every block
    b.Run(q);
    for (int i = 0; i < 256; ++i)
      finite = finite && std::isfinite(b.outLeft[i]) && std::isfinite(b.outRight[i]);
  }
  stop = true;
  editor.join();
  EXPECT_TRUE(finite);

  // Whatever the editor left behind is picked up by the next block, and nothing of it
  // is lost or applied twice.
  q.scopeFrozen = false;
  q.SetVisibleTab(EditorTab::About);
  q.SetScopeZoom(250);
  b.FillSine(0.5, 60.0);
  b.Run(q);
  EXPECT_EQ(q.pendingCurveAction.load(), kCurveActionNone);
  EXPECT_FALSE(q.peakResetRequest.load());
  EXPECT_EQ(q.VisibleTab(), EditorTab::About);
  EXPECT_EQ(q.ScopeZoom(), 250.0);
  b.Run(q);
  EXPECT_GT(q.peakLeft.load(), 0.0); // measured again after the last reset
  q.curveEditor = shown;
}
} // namespace
