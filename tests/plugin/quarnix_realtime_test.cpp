// The audio block on the host's audio thread: it neither allocates nor frees, and the editor's
// hand-offs (curve actions, peak resets, scope freeze, tab and zoom) are safe to make
// while it runs (this executable also runs under ThreadSanitizer).
#include "Pacing.h"
#include "QuarnixTestSupport.h"

#include "editor/CurveEditor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <new>
#include <string>
#include <thread>
#include <vector>

// The counter of heap calls. Every allocator counts: operator new, and malloc, calloc,
// realloc, free and the aligned allocators, since the plug-in's own buffers (HeapBuffer)
// grow with realloc. Only the calls of a thread that counts are counted, so whatever other
// threads do meanwhile (a sanitizer's, the test framework's) never shows.
namespace
{
thread_local bool t_counting = false;
thread_local long t_allocations = 0;
thread_local long t_releases = 0;

void NoteAllocation()
{
  if (t_counting)
    ++t_allocations;
}

void NoteRelease()
{
  if (t_counting)
    ++t_releases;
}
} // namespace

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QX_SANITIZED_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define QX_SANITIZED_HEAP 1
#endif
#endif

#if defined(QX_SANITIZED_HEAP)
// A sanitizer owns the heap (it replaces malloc and operator new alike) and reports every
// allocation and release of its heap to hooks.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*, std::size_t),
                                                          void (*freeHook)(const volatile void*));
namespace
{
constexpr bool kCountsMalloc = true;

void OnMalloc(const volatile void*, std::size_t) { NoteAllocation(); }
void OnFree(const volatile void* p)
{
  if (p)
    NoteRelease();
}

bool InstallCounter()
{
  static const bool installed = __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree) != 0;
  return installed;
}
} // namespace
#elif defined(__GLIBC__)
// Without a sanitizer the executable's own malloc family replaces the C library's, which
// stays behind it; operator new allocates through malloc, and so do the C library and the
// C++ library themselves.
extern "C"
{
void* __libc_malloc(std::size_t n);
void* __libc_calloc(std::size_t count, std::size_t n);
void* __libc_realloc(void* p, std::size_t n);
void* __libc_memalign(std::size_t alignment, std::size_t n);
void __libc_free(void* p);

void* malloc(std::size_t n) noexcept
{
  NoteAllocation();
  return __libc_malloc(n);
}

void* calloc(std::size_t count, std::size_t n) noexcept
{
  NoteAllocation();
  return __libc_calloc(count, n);
}

void* realloc(void* p, std::size_t n) noexcept
{
  NoteAllocation();
  if (p)
    NoteRelease();
  return __libc_realloc(p, n);
}

void free(void* p) noexcept
{
  if (p)
    NoteRelease();
  __libc_free(p);
}

void* memalign(std::size_t alignment, std::size_t n) noexcept
{
  NoteAllocation();
  return __libc_memalign(alignment, n);
}

void* aligned_alloc(std::size_t alignment, std::size_t n) noexcept
{
  NoteAllocation();
  return __libc_memalign(alignment, n);
}

int posix_memalign(void** out, std::size_t alignment, std::size_t n) noexcept
{
  if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0)
    return EINVAL;
  NoteAllocation();
  void* p = __libc_memalign(alignment, n);
  if (!p)
    return ENOMEM;
  *out = p;
  return 0;
}
} // extern "C"

namespace
{
constexpr bool kCountsMalloc = true;
bool InstallCounter() { return true; }
} // namespace
#else
// Elsewhere (the Windows builds) only operator new can be replaced portably: malloc and
// realloc go uncounted there, and the native builds cover them.
namespace
{
constexpr bool kCountsMalloc = false;
bool InstallCounter() { return true; }

void* Allocate(std::size_t n)
{
  NoteAllocation();
  if (void* p = std::malloc(n ? n : 1))
    return p;
  throw std::bad_alloc();
}

void Release(void* p) noexcept
{
  if (p)
    NoteRelease();
  std::free(p);
}
} // namespace

void* operator new(std::size_t n) { return Allocate(n); }
void* operator new[](std::size_t n) { return Allocate(n); }
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, std::size_t) noexcept { Release(p); }
void operator delete[](void* p, std::size_t) noexcept { Release(p); }
#endif

namespace
{
struct HeapCalls
{
  long allocations = 0;
  long releases = 0;
};

// Counts the heap calls of the thread that makes it, while it lives.
class HeapCallCounter
{
public:
  HeapCallCounter()
  {
    t_allocations = t_releases = 0;
    t_counting = true;
  }
  ~HeapCallCounter() { t_counting = false; }
  HeapCallCounter(const HeapCallCounter&) = delete;
  HeapCallCounter& operator=(const HeapCallCounter&) = delete;

  HeapCalls Stop()
  {
    t_counting = false;
    return {t_allocations, t_releases};
  }
};
} // namespace

using namespace Halvaren;
using namespace qxtest;

namespace
{
constexpr EditorTab kEveryTab[] = {EditorTab::PlugIn, EditorTab::Scope, EditorTab::About};

// Runs blocks on this thread as a session does, with parameter changes, curve actions and
// the editor's hand-offs between them, and returns the heap calls made meanwhile.
HeapCalls CountedSession(Quarnix& q, int blocks)
{
  EXPECT_TRUE(InstallCounter());
  Prepare(q, 48000, 512);
  q.OnActivate(true);
  EXPECT_TRUE(q.RestorePreset(71)); // the tempo-synchronised phaser program
  SetParam(q, kParamDistortionOnOff, 1.0);
  SetParam(q, kParamShaperAmount, 0.8);
  SetParam(q, kParamLimiterMode, 1.0);
  Block b(512);
  q.sent.reserve(4096); // the test binding's own record of what reached the host

  HeapCallCounter counter;
  for (int k = 0; k < blocks; ++k)
  {
    b.FillSine(0.9, 41.0 + k % 7, k * 512);
    SetParam(q, kParamDistortionType, (k % 43) / 42.0);
    SetParam(q, kParamDistortionAmount, (k % 10) / 10.0);
    SetParam(q, kParamRingModFrequency, (k % 5) / 5.0);
    SetParam(q, kParamEqBass, (k % 3) / 2.0);
    q.peakResetRequest = k % 11 == 0;
    q.SetVisibleTab(kEveryTab[k % 3]);
    q.SetScopeZoom(10 + k);
    q.tempo = 100.0 + k % 4;
    b.Run(q);
  }
  return counter.Stop();
}

TEST(QuarnixRealtime, TheAudioBlockAllocatesNothing)
{
  Quarnix q;
  const HeapCalls calls = CountedSession(q, 300);
  EXPECT_EQ(calls.allocations, 0);
  EXPECT_EQ(calls.releases, 0);
}

// A plug-in whose audio block also does one thing that it must not.
class FaultyQuarnix : public Quarnix
{
public:
  using Fault = void (*)(FaultyQuarnix&);
  explicit FaultyQuarnix(Fault fault) : fault_(fault) {}

  void ProcessBlock(double** inputs, double** outputs, int frames) override
  {
    Quarnix::ProcessBlock(inputs, outputs, frames);
    fault_(*this);
  }

  HeapBuffer buffer{4096};
  std::string text;

private:
  Fault fault_;
};

// The counter itself: every way the block may reach the heap is caught.
TEST(QuarnixRealtime, TheCounterCatchesEveryAllocator)
{
  const struct
  {
    const char* what;
    bool throughMalloc; // not through a replaceable operator new
    void (*prepare)(FaultyQuarnix&);
    FaultyQuarnix::Fault fault;
    bool onlyReleases;
  } cases[] = {
      {"a HeapBuffer that grows", true, nullptr,
       [](FaultyQuarnix& q) { q.buffer.Resize(q.buffer.Size() + 4096, false); }, false},
      {"a HeapBuffer that lets its block go", true, [](FaultyQuarnix& q) { q.buffer.Resize(65536, false); },
       [](FaultyQuarnix& q) { q.buffer.FreeStorage(); }, true},
      {"a std::string that grows", false, nullptr, [](FaultyQuarnix& q) { q.text.append(64, 'x'); }, false},
      {"a zeroed block", true, nullptr,
       [](FaultyQuarnix&) {
         void* volatile p = std::calloc(16, 8); // volatile: the compiler may drop a pair it sees whole
         std::free(p);
       },
       false},
      {"an over-aligned block", true, nullptr,
       [](FaultyQuarnix&) {
         constexpr std::align_val_t kAlignment{64};
         void* volatile p = ::operator new(256, kAlignment);
         ::operator delete(p, kAlignment);
       },
       false},
  };
  for (const auto& c : cases)
  {
    if (c.throughMalloc && !kCountsMalloc)
      continue;
    SCOPED_TRACE(c.what);
    FaultyQuarnix q(c.fault);
    if (c.prepare)
      c.prepare(q);
    const HeapCalls calls = CountedSession(q, 20);
    EXPECT_GT(c.onlyReleases ? calls.releases : calls.allocations, 0);
  }
}

TEST(QuarnixRealtime, EditorHandOffsWhileAudioRuns)
{
  Quarnix q;
  Prepare(q, 44100, 256);
  MakeNeutral(q);
  q.OnActivate(true);
  std::vector<ScopeEntry> ring(ScopeRing::kCapacity);
  IBitmapStrip strip;
  strip.width = strip.height = 140;
  IHvDistortionCurveEditor drawArea(&q, &q, q.curveValues, q.shaperValues, 128, 227, strip,
                                    IHvDistortionCurveEditor::Role::kDrawArea);
  IHvDistortionCurveEditor* const shown = q.curveEditor;
  q.curveEditor = &drawArea;
  const IMouseModifiers left{true, false, false, false, false};
  // Both threads take a fixed number of steps, each at its own pace.
  constexpr int kBlocks = 400, kEditorSteps = 400;
  std::thread editor([&] {
    Pacer pacer(std::chrono::microseconds(300));
    for (int k = 0; k < kEditorSteps; ++k)
    {
      q.ApplyCurveAction(k % 8);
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
      pacer.Wait();
    }
  });
  Block b(256);
  bool finite = true;
  Pacer pacer(std::chrono::microseconds(300));
  for (int k = 0; k < kBlocks; ++k)
  {
    b.FillSine(0.5, 60.0, k * 256);
    {
      // As the bindings hold it around every block: a block that finds another thread
      // inside (one applying a hand-over at once before audio has started) is not run.
      IEffectBase::AudioBlock block(q);
      if (block)
        b.Run(q);
    }
    for (int i = 0; i < 256; ++i)
      finite = finite && std::isfinite(b.outLeft[i]) && std::isfinite(b.outRight[i]);
    pacer.Wait();
  }
  editor.join();
  EXPECT_TRUE(finite);

  // Whatever the editor left behind is picked up by the next block, and nothing of it
  // is lost or applied twice.
  q.scopeFrozen = false;
  q.SetVisibleTab(EditorTab::About);
  q.SetScopeZoom(250);
  b.FillSine(0.5, 60.0);
  b.Run(q);
  EXPECT_FALSE(q.peakResetRequest.load());
  EXPECT_EQ(q.VisibleTab(), EditorTab::About);
  EXPECT_EQ(q.ScopeZoom(), 250.0);
  b.Run(q);
  EXPECT_GT(q.peakLeft.load(), 0.0); // measured again after the last reset
  q.curveEditor = shown;
}
} // namespace
