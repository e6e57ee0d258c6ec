// How many pages of memory one instance's block touches, its own and those it shares
// with other instances (the shared working memory, the factory tables, the code's data).
// A host that runs many instances in turn needs a translation of every own page of every
// instance for each round: past the processor's translation cache, every block starts with
// page walks. The count is exact and repeatable, unlike a timing: after the instances have
// settled, every page of the heap and of anonymous memory is protected, and each first
// touch during one block faults once, is recorded and unprotected.
//
// Linux only; run on demand like the other benchmarks (the timing it reports is not the
// point: the counters are).
#include "bench/HostChain.h"

#include <benchmark/benchmark.h>

#include <sys/mman.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

using bench::ChainSetting;
using bench::HostChain;

namespace
{
constexpr uintptr_t kPage = 4096;
uintptr_t g_touched[65536];
int g_count = 0;

void OnFault(int, siginfo_t* info, void*)
{
  const uintptr_t page = reinterpret_cast<uintptr_t>(info->si_addr) & ~(kPage - 1);
  if (g_count < int(std::size(g_touched)))
    g_touched[g_count++] = page;
  mprotect(reinterpret_cast<void*>(page), kPage, PROT_READ | PROT_WRITE);
}

struct Range
{
  uintptr_t begin, end;
};

// The heap and anonymous writable mappings, but for what the fault handler itself uses.
std::vector<Range> HeapRanges()
{
  std::vector<Range> ranges;
  std::ifstream maps("/proc/self/maps");
  std::string line;
  const uintptr_t keep[] = {reinterpret_cast<uintptr_t>(g_touched), reinterpret_cast<uintptr_t>(&g_count),
                            reinterpret_cast<uintptr_t>(&errno)};
  while (std::getline(maps, line))
  {
    unsigned long begin = 0, end = 0;
    char perms[8] = {};
    char path[512] = {};
    if (std::sscanf(line.c_str(), "%lx-%lx %7s %*s %*s %*s %511[^\n]", &begin, &end, perms, path) < 3)
      continue;
    const std::string name = path;
    if (std::strncmp(perms, "rw", 2) != 0 || (!name.empty() && name != "[heap]"))
      continue;
    if (std::none_of(std::begin(keep), std::end(keep), [&](uintptr_t k) { return k >= begin && k < end; }))
      ranges.push_back({begin, end});
  }
  return ranges;
}

// The pages one block of the chain touches.
std::vector<uintptr_t> PagesOfOneBlock(HostChain& chain, const std::vector<Range>& ranges)
{
  g_count = 0;
  for (const Range& r : ranges)
    mprotect(reinterpret_cast<void*>(r.begin), r.end - r.begin, PROT_NONE);
  chain.Run();
  for (const Range& r : ranges)
    mprotect(reinterpret_cast<void*>(r.begin), r.end - r.begin, PROT_READ | PROT_WRITE);
  std::vector<uintptr_t> pages(g_touched, g_touched + g_count);
  std::sort(pages.begin(), pages.end());
  return pages;
}

// state.range(0): 1 every unit on, 0 the default program; state.range(1): the block.
void BM_PagesOfABlock(benchmark::State& state)
{
  const ChainSetting setting = state.range(0) ? ChainSetting::everyUnit : ChainSetting::defaultProgram;
  const int frames = int(state.range(1));
  HostChain one(48000.0, frames, setting), other(48000.0, frames, setting);
  one.Settle(0.2, 48000.0);
  other.Settle(0.2, 48000.0);
  struct sigaction action = {};
  action.sa_sigaction = OnFault;
  action.sa_flags = SA_SIGINFO;
  struct sigaction before = {};
  sigaction(SIGSEGV, &action, &before);
  std::vector<uintptr_t> pagesOne, pagesOther;
  for (auto _ : state)
  {
    // Both a block before the count, so that nothing of the count is a first block's.
    one.Run();
    other.Run();
    const std::vector<Range> ranges = HeapRanges();
    pagesOne = PagesOfOneBlock(one, ranges);
    pagesOther = PagesOfOneBlock(other, ranges);
  }
  sigaction(SIGSEGV, &before, nullptr);
  std::vector<uintptr_t> shared;
  std::set_intersection(pagesOne.begin(), pagesOne.end(), pagesOther.begin(), pagesOther.end(),
                        std::back_inserter(shared));
  state.counters["pages"] = double(pagesOne.size());
  state.counters["own_pages"] = double(pagesOne.size() - shared.size());
  state.counters["shared_pages"] = double(shared.size());
}
BENCHMARK(BM_PagesOfABlock)->ArgsProduct({{0, 1}, {64, 512}})->Iterations(1);
} // namespace
