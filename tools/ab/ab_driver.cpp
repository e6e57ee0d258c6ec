// Loads two builds of the plug-in's chain (shared objects made from ab_chain.cpp, each
// with hidden symbols) and times them block for block in turn, each block on the host
// path, so that both meet the same state of the machine: a process of this machine runs
// at one of two clock speeds that swap every fraction of a second, which comparing two
// processes cannot undo. For every case it prints the cycles a frame of A and of B and
// B's time over A's, each the median of its rounds with the rounds' range, and whether
// the two builds' outputs were bit for bit the same on every block (a case whose output
// is silent on every block fails too: its sameness shows nothing).
//
//   ab_driver A.so B.so [ROUNDS] [CASE-SUBSTRING]
//
// With AB_CALLER_FLUSHES=1 in the environment the blocks are called with flush-to-zero and
// denormals-are-zero already on, as many hosts run their audio threads.
#include "bench/CycleReference.h"
#include "core/DenormalScope.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
struct Build
{
  void* (*create)(double, int, int, int) = nullptr;
  void (*settle)(void*, double, double) = nullptr;
  void (*run)(void*) = nullptr;
  const float* (*output)(void*, int) = nullptr;
  void (*destroy)(void*) = nullptr;

  bool Load(const char* path)
  {
    void* so = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!so)
    {
      std::fprintf(stderr, "cannot load %s: %s\n", path, dlerror());
      return false;
    }
    return Find(so, "qx_ab_create", create) && Find(so, "qx_ab_settle", settle) && Find(so, "qx_ab_run", run) &&
           Find(so, "qx_ab_output", output) && Find(so, "qx_ab_destroy", destroy);
  }

  template <class F>
  static bool Find(void* so, const char* name, F& f)
  {
    f = reinterpret_cast<F>(dlsym(so, name));
    if (!f)
      std::fprintf(stderr, "no %s\n", name);
    return f != nullptr;
  }
};

struct Case
{
  const char* name;
  int setting; // bench::ChainSetting: 0 every unit, 1 the default program
  int frames;
  double rate;
  int instances;
};

const Case kCases[] = {
    {"every-unit/16", 0, 16, 48000, 1},        {"every-unit/32", 0, 32, 48000, 1},
    {"every-unit/64", 0, 64, 48000, 1},        {"every-unit/512", 0, 512, 48000, 1},
    {"every-unit/2048", 0, 2048, 48000, 1},    {"default/16", 1, 16, 48000, 1},
    {"default/32", 1, 32, 48000, 1},           {"default/64", 1, 64, 48000, 1},
    {"default/512", 1, 512, 48000, 1},         {"default/2048", 1, 2048, 48000, 1},
    {"every-unit/64/x128", 0, 64, 48000, 128}, {"default/64/x128", 1, 64, 48000, 128},
};

// The instances of one build for one case.
class Side
{
public:
  Side(const Build& b, const Case& c) : m_b(b)
  {
    for (int i = 0; i < c.instances; ++i)
      m_chains.push_back(b.create(c.rate, c.frames, c.setting, 0));
    for (void* chain : m_chains)
      b.settle(chain, c.instances > 1 ? 0.5 : 1.0, c.rate);
  }
  ~Side()
  {
    for (void* chain : m_chains)
      m_b.destroy(chain);
  }
  Side(const Side&) = delete;
  Side& operator=(const Side&) = delete;

  void Run()
  {
    for (void* chain : m_chains)
      m_b.run(chain);
  }
  // Whether the last block of every instance wrote the same as the other side's.
  bool Same(const Side& other, int frames) const
  {
    for (size_t i = 0; i < m_chains.size(); ++i)
      for (int ch = 0; ch < 2; ++ch)
        if (std::memcmp(m_b.output(m_chains[i], ch), other.m_b.output(other.m_chains[i], ch),
                        size_t(frames) * sizeof(float)) != 0)
          return false;
    return true;
  }
  // Whether the last block of the first instance wrote anything but zeros: outputs that
  // are silent throughout prove nothing by being the same.
  bool Sounds(int frames) const
  {
    for (int ch = 0; ch < 2; ++ch)
    {
      const float* out = m_b.output(m_chains[0], ch);
      for (int i = 0; i < frames; ++i)
        if (out[i] != 0.0f)
          return true;
    }
    return false;
  }

private:
  const Build& m_b;
  std::vector<void*> m_chains;
};

double Median(std::vector<double> v)
{
  std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
  return v[v.size() / 2];
}

void Print(const char* what, const std::vector<double>& v)
{
  const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
  std::printf("  %s %8.2f [%.2f .. %.2f]", what, Median(v), *lo, *hi);
}

bool RunCase(const Build& a, const Build& b, const Case& c, int rounds)
{
  const int framesPerPiece = c.frames * c.instances;
  const int pieces = std::max(32, 32768 / framesPerPiece);
  std::vector<double> cyclesA, cyclesB, ratio;
  bool same = true;
  bool sounds = false;
  for (int r = 0; r < rounds; ++r)
  {
    // Each round builds both sides afresh, in turn first, so that no one placement of
    // the instances in memory (which caches and pages they share) holds for a whole run.
    std::unique_ptr<Side> first = std::make_unique<Side>(r % 2 == 0 ? a : b, c);
    std::unique_ptr<Side> second = std::make_unique<Side>(r % 2 == 0 ? b : a, c);
    Side& sideA = r % 2 == 0 ? *first : *second;
    Side& sideB = r % 2 == 0 ? *second : *first;
    bench::CycleRate rate{size_t(pieces)};
    bench::Stopwatch watchA{size_t(pieces)}, watchB{size_t(pieces)};
    for (int k = 0; k < pieces; ++k)
    {
      rate.Sample();
      // Each side goes first every other piece.
      if (k % 2 == 0)
      {
        watchA.Time([&] { sideA.Run(); });
        watchB.Time([&] { sideB.Run(); });
      }
      else
      {
        watchB.Time([&] { sideB.Run(); });
        watchA.Time([&] { sideA.Run(); });
      }
      same = same && sideA.Same(sideB, c.frames);
      sounds = sounds || sideA.Sounds(c.frames);
    }
    cyclesA.push_back(rate.Cycles(watchA, framesPerPiece / c.instances) / c.instances);
    cyclesB.push_back(rate.Cycles(watchB, framesPerPiece / c.instances) / c.instances);
    ratio.push_back(watchB.MedianNanoseconds() / watchA.MedianNanoseconds());
  }
  std::printf("%-20s", c.name);
  Print("A", cyclesA);
  Print("B", cyclesB);
  Print("B/A", ratio);
  std::printf("  %s\n", !sounds ? "SILENT OUTPUT" : (same ? "same output" : "OUTPUT DIFFERS"));
  std::fflush(stdout);
  return same && sounds;
}
} // namespace

int main(int argc, char** argv)
{
  if (argc < 3)
  {
    std::fprintf(stderr, "usage: %s A.so B.so [ROUNDS] [CASE-SUBSTRING]\n", argv[0]);
    return 2;
  }
  Build a, b;
  if (!a.Load(argv[1]) || !b.Load(argv[2]))
    return 2;
  const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 15;
  const std::string filter = argc > 4 ? argv[4] : "";
  const char* flushes = std::getenv("AB_CALLER_FLUSHES");
  if (flushes && std::strcmp(flushes, "1") == 0)
  {
    _mm_setcsr(_mm_getcsr() | DenormalScope::kFlushBits);
    std::printf("the caller's thread flushes denormals\n");
  }
  std::printf("cycles a frame (per instance), median of %d rounds [range]; B/A is B's block time over A's\n",
              rounds);
  bool allSame = true;
  for (const Case& c : kCases)
    if (filter.empty() || std::string(c.name).find(filter) != std::string::npos)
      allSame = RunCase(a, b, c, rounds) && allSame;
  return allSame ? 0 : 1;
}
