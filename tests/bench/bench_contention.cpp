// The audio thread as a host runs it, while the plug-in's other threads work: the real
// plug-in made by the VST 2 module's entry point, driven through nothing but its effect
// record. An audio thread paced at 48 kHz (at SCHED_FIFO where the process may set it)
// calls processDoubleReplacing once a period with no lock of the host around it; meanwhile
// the editor ticks at 25 fps (a full repaint every 10th tick) on a thread of its own, a
// host thread gets and sets program and bank chunks, changes programs and sets and reads
// parameters back to back, and a spinning thread per core at nice 19 keeps every core busy.
// The editor and host threads run at the nice value the case names; the alone case has the
// audio thread by itself.
//
// A period is dropped when its process call ends after the period's deadline, the start of
// the next one, whether the call took too long or began late (its thread woke late); the
// next period then starts when the late call ended, as a host starts again after a dropout.
// The figures are the counters: blocks, periods dropped (count and per cent), the process
// call's p50, p99, p99.9 and maximum in microseconds, the most a call began after its
// period's start (the audio thread's own wake-up), and whether the audio thread ran at
// SCHED_FIFO (the label says so when it was refused).
//
// QX_CONTENTION_BLOCKS sets the number of blocks per case (a short run by default, so the
// test command's pass over every case stays brief); tools/audio-contention.sh runs the long
// cases.
#include "BenchTiming.h"
#include "Pacing.h"
#include "Percentile.h"
#include "graphics/GraphicsTestSupport.h"
#include "vst2/VST2Module.h"

#include <benchmark/benchmark.h>

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

constexpr int kDefaultBlocks = 200;
// A real-time priority in the range that audio servers give their audio threads.
constexpr int kAudioPriority = 80;
constexpr int kWarmUpBlocks = 50;
constexpr std::chrono::milliseconds kEditorPeriod{40};
constexpr int kFullRepaintEvery = 10;

// The host's side of the record: it answers what the plug-in asks and holds no lock.
VstIntPtr VSTCALLBACK BenchHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void* ptr, float)
{
  switch (opcode)
  {
  case audioMasterVersion:
    return 2400;
  case audioMasterGetProductString:
    std::strcpy(static_cast<char*>(ptr), "Quarnix Contention Bench");
    return 1;
  default:
    return 0;
  }
}

VstIntPtr Dispatch(AEffect* e, VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                   float opt = 0.0f)
{
  return e->dispatcher(e, opcode, index, value, ptr, opt);
}

// The blocks each case runs: QX_CONTENTION_BLOCKS, else a short run; 0 when it is set to
// anything but a positive count.
int BlocksPerCase()
{
  const char* text = std::getenv("QX_CONTENTION_BLOCKS");
  if (!text)
    return kDefaultBlocks;
  char* end = nullptr;
  const long count = std::strtol(text, &end, 10);
  return end != text && *end == '\0' && count > 0 && count <= 10'000'000 ? int(count) : 0;
}

// The calling thread's nice value (Linux gives every thread its own).
bool NiceThisThread(int nice)
{
  return setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), nice) == 0;
}

// The host's copy of the chunk the plug-in lends for the index (1 program, 0 bank).
std::vector<uint8_t> ChunkOf(AEffect* e, VstInt32 index)
{
  void* data = nullptr;
  const VstIntPtr size = Dispatch(e, effGetChunk, index, 0, &data);
  if (size <= 0 || !data)
    return {};
  const auto* bytes = static_cast<const uint8_t*>(data);
  return std::vector<uint8_t>(bytes, bytes + size);
}

// The plug-in from the module's entry point, with its editor on the headless graphics
// object and open; at 48 kHz, the block size set and resumed. Closed as a host closes it.
class Instance
{
public:
  explicit Instance(int frames)
  {
    gfxtest::TestGraphics::UseImages(std::string(QX_SOURCE_DIR) + "/resources/images.rc");
    gfxtest::TestGraphics::Install();
    e = VSTPluginMain(&BenchHost);
    if (!e)
      return;
    Dispatch(e, effOpen);
    gui = static_cast<gfxtest::TestGraphics*>(static_cast<IEffectVST*>(e->object)->GetGraphics());
    if (gui && Dispatch(e, effEditOpen) != 1)
      gui = nullptr;
    Dispatch(e, effSetSampleRate, 0, 0, nullptr, float(bench::kRate));
    Dispatch(e, effSetBlockSize, 0, frames);
    Dispatch(e, effMainsChanged, 0, 1);
  }
  ~Instance()
  {
    if (e)
    {
      Dispatch(e, effMainsChanged, 0, 0);
      if (gui)
        Dispatch(e, effEditClose);
      Dispatch(e, effClose);
    }
    SetGraphicsMaker(nullptr);
    IGraphics::EmptyFontCache();
    IGraphics::EmptyBitmapCache();
  }
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

  AEffect* e = nullptr;
  gfxtest::TestGraphics* gui = nullptr;
};

// Stereo host buffers of one block, the input a sine.
struct Buffers
{
  explicit Buffers(int frames) : data(4, std::vector<double>(size_t(frames)))
  {
    for (int i = 0; i < frames; ++i)
      data[0][size_t(i)] = data[1][size_t(i)] = 0.5 * std::sin(2.0 * std::numbers::pi * 440.0 * i / bench::kRate);
    in[0] = data[0].data();
    in[1] = data[1].data();
    out[0] = data[2].data();
    out[1] = data[3].data();
  }
  std::vector<std::vector<double>> data;
  double* in[2];
  double* out[2];
};

struct AudioFigures
{
  std::vector<double> callsUs; // every process call's duration
  double latestStartUs = 0.0;  // the most a call began after its period's start
  int dropped = 0;
  bool fifo = false;
};

// The host's audio thread: `blocks` periods of `frames` at 48 kHz, one process call each.
AudioFigures RunAudioThread(AEffect* e, int frames, int blocks)
{
  AudioFigures figures;
  figures.callsUs.reserve(size_t(blocks));
  std::thread audio([&] {
    sched_param param{};
    param.sched_priority = kAudioPriority;
    figures.fifo = pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
    Buffers buffers(frames);
    const Clock::duration period = std::chrono::nanoseconds(std::llround(frames * 1e9 / bench::kRate));
    Clock::time_point periodStart = Clock::now();
    for (int k = 0; k < blocks; ++k)
    {
      const Clock::time_point start = Clock::now();
      figures.latestStartUs =
          std::max(figures.latestStartUs, std::chrono::duration<double, std::micro>(start - periodStart).count());
      e->processDoubleReplacing(e, buffers.in, buffers.out, frames);
      const Clock::time_point end = Clock::now();
      figures.callsUs.push_back(std::chrono::duration<double, std::micro>(end - start).count());
      const Clock::time_point deadline = periodStart + period;
      if (end > deadline)
      {
        ++figures.dropped;
        periodStart = end;
        continue;
      }
      periodStart = deadline;
      const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline.time_since_epoch()).count();
      const timespec wake{time_t(ns / 1'000'000'000), long(ns % 1'000'000'000)};
      // steady_clock is CLOCK_MONOTONIC; an interrupted sleep goes on to the same time.
      while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &wake, nullptr) != 0)
      {
      }
    }
  });
  audio.join();
  return figures;
}

// The plug-in's other threads and a spinning thread per core, from construction until
// destruction, which stops and joins them all.
class OtherThreads
{
public:
  OtherThreads(AEffect* e, gfxtest::TestGraphics* gui, int nice)
  {
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < cores; ++i)
      threads_.emplace_back([this] {
        NiceThisThread(19);
        while (!stop_.load(std::memory_order_relaxed))
        {
        }
      });
    threads_.emplace_back([this, gui, nice] {
      Niced(nice);
      qxtest::Pacer timer(kEditorPeriod);
      for (int i = 0; !stop_.load(std::memory_order_relaxed); ++i)
      {
        if (i % kFullRepaintEvery == 0)
          gui->RenderAll();
        else
          gui->Tick();
        editorTicks.fetch_add(1, std::memory_order_relaxed);
        timer.Wait();
      }
    });
    threads_.emplace_back([this, e, nice] {
      Niced(nice);
      for (int k = 0; !stop_.load(std::memory_order_relaxed); ++k)
      {
        const std::vector<uint8_t> program = ChunkOf(e, 1);
        const std::vector<uint8_t> bank = ChunkOf(e, 0);
        Dispatch(e, effSetProgram, 0, k % e->numPrograms);
        e->setParameter(e, k % e->numParams, float(k % 11) / 10.0f);
        benchmark::DoNotOptimize(e->getParameter(e, (7 * k) % e->numParams));
        if (Dispatch(e, effSetChunk, 1, VstIntPtr(program.size()), const_cast<uint8_t*>(program.data())) != 1 ||
            Dispatch(e, effSetChunk, 0, VstIntPtr(bank.size()), const_cast<uint8_t*>(bank.data())) != 1)
          chunksRefused.fetch_add(1, std::memory_order_relaxed);
        hostSteps.fetch_add(1, std::memory_order_relaxed);
      }
    });
  }
  ~OtherThreads()
  {
    stop_.store(true, std::memory_order_relaxed);
    for (std::thread& t : threads_)
      t.join();
  }
  OtherThreads(const OtherThreads&) = delete;
  OtherThreads& operator=(const OtherThreads&) = delete;

  std::atomic<int64_t> editorTicks{0};
  std::atomic<int64_t> hostSteps{0};
  std::atomic<int64_t> chunksRefused{0};
  std::atomic<bool> niceRefused{false};

private:
  void Niced(int nice)
  {
    if (!NiceThisThread(nice))
      niceRefused.store(true, std::memory_order_relaxed);
  }

  std::atomic<bool> stop_{false};
  std::vector<std::thread> threads_;
};

// One case: the other threads at `nice`, or none when `nice` is negative.
void RunCase(benchmark::State& state, int frames, int nice)
{
  const int blocks = BlocksPerCase();
  if (blocks == 0)
  {
    state.SkipWithError("QX_CONTENTION_BLOCKS is not a positive count of blocks");
    return;
  }
  Instance instance(frames);
  if (!instance.e || !instance.gui)
  {
    state.SkipWithError("the entry point gave no plug-in with an editor");
    return;
  }
  // First touches of the plug-in's buffers are not what is measured.
  {
    Buffers buffers(frames);
    for (int k = 0; k < kWarmUpBlocks; ++k)
      instance.e->processDoubleReplacing(instance.e, buffers.in, buffers.out, frames);
  }
  std::string label;
  for (auto _ : state)
  {
    AudioFigures figures;
    if (nice < 0)
      figures = RunAudioThread(instance.e, frames, blocks);
    else
    {
      OtherThreads others(instance.e, instance.gui, nice);
      figures = RunAudioThread(instance.e, frames, blocks);
      state.counters["editor_ticks"] = double(others.editorTicks.load());
      state.counters["host_steps"] = double(others.hostSteps.load());
      if (others.chunksRefused.load() != 0)
        state.SkipWithError("the plug-in refused a chunk of its own");
      if (others.niceRefused.load())
        label = "nice " + std::to_string(nice) + " refused; ";
    }
    state.counters["blocks"] = double(blocks);
    state.counters["dropped"] = double(figures.dropped);
    state.counters["dropped_pct"] = 100.0 * figures.dropped / blocks;
    state.counters["p50_us"] = bench::Percentile(figures.callsUs, 0.5);
    state.counters["p99_us"] = bench::Percentile(figures.callsUs, 0.99);
    state.counters["p999_us"] = bench::Percentile(figures.callsUs, 0.999);
    state.counters["max_us"] = bench::Percentile(figures.callsUs, 1.0);
    state.counters["late_start_max_us"] = figures.latestStartUs;
    state.counters["fifo"] = figures.fifo ? 1.0 : 0.0;
    label += figures.fifo ? "SCHED_FIFO" : "normal policy (SCHED_FIFO refused)";
  }
  state.SetLabel(label);
}

// Cases named BM_AudioBlockUnderContention/frames:F/nice:N (the other threads at nice N)
// and BM_AudioBlockUnderContention/frames:F/alone.
const bool kRegistered = [] {
  for (const int frames : {128, 32})
    for (const int nice : {0, 19, -1})
    {
      const std::string name = "BM_AudioBlockUnderContention/frames:" + std::to_string(frames) +
                               (nice < 0 ? std::string("/alone") : "/nice:" + std::to_string(nice));
      benchmark::RegisterBenchmark(name.c_str(),
                                   [frames, nice](benchmark::State& state) { RunCase(state, frames, nice); })
          ->Iterations(1)
          ->UseRealTime()
          ->Unit(benchmark::kMillisecond);
    }
  return true;
}();
} // namespace
