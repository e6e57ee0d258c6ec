// The plug-in over the VST 2 binding, natively: what the entry point hands a host, its
// chunks, and the host session whose output is kept as the reference the 32-bit module
// must reproduce.
#include "LockWaits.h"
#include "Pacing.h"
#include "QuarnixVst2Support.h"
#include "SettingsFolder.h"
#include "Vst2Scenario.h"
#include "graphics/GraphicsTestSupport.h"

#include <signal.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <thread>
#include <vector>

using namespace qxtest;

namespace
{
// What a bank carries after its slots: the current preset's record and the editor's size record.
constexpr int64_t kTailBytes = 24;
} // namespace

TEST(QuarnixVst2, TheRecordTheEntryPointReturns)
{
  QuarnixInstance q;
  ASSERT_NE(q.e, nullptr);
  EXPECT_EQ(q.e->magic, kEffectMagic);
  EXPECT_EQ(q.e->flags, 0x1038); // no editor in this build yet
  EXPECT_EQ(q.e->version, 10800);
  EXPECT_EQ(q.e->numPrograms, 101);
  EXPECT_EQ(q.e->numParams, 63);
  EXPECT_EQ(q.e->numInputs, 2);
  EXPECT_EQ(q.e->numOutputs, 2);
  EXPECT_EQ(q.e->uniqueID, FourCC('w', 'b', '6', '3'));
  // Every slot holds a factory program: none had to be filled as "Empty".
  for (int i = 0; i < q.plug->NPresets(); ++i)
  {
    EXPECT_TRUE(q.plug->GetPreset(i)->initialised) << i;
    EXPECT_STRNE(q.plug->GetPreset(i)->presetName, "Empty") << i;
  }
  char name[256];
  EXPECT_EQ(Dispatch(q.e, effGetParamName, 24, 0, name), 0);
  EXPECT_STRNE(name, "");
}

TEST(QuarnixVst2, ProgramAndBankChunks)
{
  qxtest::SettingsFolder folder;
  QuarnixInstance a;
  Dispatch(a.e, effOpen);
  Dispatch(a.e, effSetProgram, 0, 12);
  a.e->setParameter(a.e, 7, 0.3f);
  a.plug->ChooseEditorScale(200); // the instance's, which its bank carries
  void* data = nullptr;
  const VstIntPtr programSize = Dispatch(a.e, effGetChunk, 1, 0, &data);
  ASSERT_EQ(programSize, 9808);
  const uint8_t header[8] = {0x74, 0x66, 0x66, 0x70, 0x00, 0x00, 0x01, 0x00};
  EXPECT_EQ(std::memcmp(data, header, 8), 0);
  const std::vector<uint8_t> program(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + programSize);

  const VstIntPtr bankSize = Dispatch(a.e, effGetChunk, 0, 0, &data);
  int64_t expected = 8;
  for (int i = 0; i < IEffectBase::kNumPresets; ++i)
    expected += 4 + int64_t(std::strlen(a.plug->GetPreset(i)->presetName)) + 1 + 9800;
  ASSERT_EQ(bankSize, expected + kTailBytes);
  const std::vector<uint8_t> bank(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + bankSize);

  QuarnixInstance b;
  Dispatch(b.e, effOpen);
  ASSERT_EQ(Dispatch(b.e, effSetChunk, 1, VstIntPtr(program.size()), const_cast<uint8_t*>(program.data())), 1);
  EXPECT_EQ(b.Values(), a.Values());
  EXPECT_EQ(b.Curve(), a.Curve());

  QuarnixInstance c;
  Dispatch(c.e, effOpen);
  Dispatch(c.e, effSetProgram, 0, 12);
  ASSERT_EQ(Dispatch(c.e, effSetChunk, 0, VstIntPtr(bank.size()), const_cast<uint8_t*>(bank.data())), 1);
  EXPECT_EQ(c.Values(), a.Values()); // the edited program came along in its slot
  EXPECT_EQ(c.plug->ChosenEditorScale(), 200);
  EXPECT_EQ(b.plug->ChosenEditorScale(), 0); // a program is a preset: it carries none
  for (int i = 0; i < IEffectBase::kNumPresets; ++i)
    EXPECT_STREQ(c.plug->GetPreset(i)->presetName, a.plug->GetPreset(i)->presetName);

  // A fresh instance that takes the bank and is never told the program (as Qtractor
  // restores a session) is on the program all the same, with its edits and curve.
  QuarnixInstance d;
  Dispatch(d.e, effOpen);
  ASSERT_EQ(Dispatch(d.e, effSetChunk, 0, VstIntPtr(bank.size()), const_cast<uint8_t*>(bank.data())), 1);
  EXPECT_EQ(Dispatch(d.e, effGetProgram), 12);
  EXPECT_EQ(d.Values(), a.Values());
  EXPECT_EQ(d.Curve(), a.Curve());

  // A cut bank leaves the instance as it was.
  const std::vector<double> before = c.Values();
  std::vector<uint8_t> cut(bank.begin(), bank.begin() + long(bank.size() / 3));
  EXPECT_EQ(Dispatch(c.e, effSetChunk, 0, VstIntPtr(cut.size()), cut.data()), 0);
  EXPECT_EQ(c.Values(), before);
}

TEST(QuarnixVst2, HostSessionThroughTheEntryPoint)
{
  Host() = RecordingHost{};
  ExpectSoundAndKeepReference(RunScenario(&VSTPluginMain), QX_REFERENCE_TRACE);
}

namespace
{
std::vector<uint8_t> ChunkOf(QuarnixInstance& q, int index)
{
  void* data = nullptr;
  const VstIntPtr size = Dispatch(q.e, effGetChunk, index, 0, &data);
  return size > 0 ? std::vector<uint8_t>(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size)
                  : std::vector<uint8_t>{};
}

// Everything a chunk could change: the whole state, the current program and every slot
// with its name.
struct Everything
{
  std::vector<uint8_t> state;
  int current;
  std::vector<std::string> names;
  std::vector<std::vector<uint8_t>> slots;
  bool operator==(const Everything&) const = default;
};

Everything EverythingOf(QuarnixInstance& q)
{
  Everything all;
  StateChunk state;
  q.plug->SerializeState(state);
  all.state.assign(state.GetData(), state.GetData() + state.Size());
  all.current = int(Dispatch(q.e, effGetProgram));
  for (int i = 0; i < q.plug->NPresets(); ++i)
  {
    const PresetRecord* p = q.plug->GetPreset(i);
    all.names.push_back(p->presetName);
    all.slots.emplace_back(p->chunk.GetData(), p->chunk.GetData() + p->chunk.Size());
  }
  return all;
}

// An opened instance on a program of its own: one parameter, the program's name and the
// last program file changed.
void Prepare(QuarnixInstance& q, int program, int param, float value, const char* name, const char* path)
{
  Dispatch(q.e, effOpen);
  Dispatch(q.e, effSetProgram, 0, program);
  q.e->setParameter(q.e, param, value);
  Dispatch(q.e, effSetProgramName, 0, 0, const_cast<char*>(name));
  Halvaren::PlugConfig::StoreText(q.plug->config.LastSelectedProgramFile, path);
}

// The chunks of an instance on a program of its own.
struct SourceChunks
{
  SourceChunks()
  {
    Prepare(source, 12, 7, 0.3f, "From the source", "C:\\source.tqm");
    program = ChunkOf(source, 1);
    bank = ChunkOf(source, 0);
  }
  QuarnixInstance source;
  std::vector<uint8_t> program;
  std::vector<uint8_t> bank;
};

// Where slot k's state starts in a bank chunk (every slot initialised).
size_t SlotStateOffset(const std::vector<uint8_t>& bank, int k)
{
  size_t at = 8;
  for (int i = 0;; ++i)
  {
    int32_t nameLength = 0;
    std::memcpy(&nameLength, bank.data() + at, 4);
    at += 4 + size_t(nameLength) + 1;
    if (i == k)
      return at;
    at += 9800;
  }
}
} // namespace

// A program or bank chunk with a value that is not a number where the state keeps one is
// refused whole: no parameter, curve point, configuration value, program name or slot
// changes, also when the bad value sits in a bank's last slot.
TEST(QuarnixVst2, NonFiniteChunksChangeNothing)
{
  const SourceChunks source;
  const std::vector<uint8_t>& program = source.program;
  const std::vector<uint8_t>& bank = source.bank;
  ASSERT_EQ(program.size(), 9808u);

  const struct
  {
    const char* what;
    int offset; // within a state
  } numbers[] = {
      {"version number", 4 + 8}, {"visible tab", 36}, {"curve point", 5200 + 511 * 8},
      {"parameter", 9296 + 7 * 8},
  };
  struct Case
  {
    std::string what;
    int index;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases;
  for (const auto& n : numbers)
    for (double v : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                     -std::numeric_limits<double>::infinity()})
    {
      const std::string what = std::string(n.what) + " " + std::to_string(v);
      std::vector<uint8_t> p = program;
      std::memcpy(p.data() + 8 + n.offset, &v, 8);
      cases.push_back({"program, " + what, 1, p});
      // A program state without the header, handed over as a bank.
      cases.push_back({"headerless bank, " + what, 0, std::vector<uint8_t>(p.begin() + 8, p.end())});
      for (int slot : {0, 12, 100})
      {
        std::vector<uint8_t> b = bank;
        std::memcpy(b.data() + SlotStateOffset(b, slot) + size_t(n.offset), &v, 8);
        cases.push_back({"bank slot " + std::to_string(slot) + ", " + what, 0, b});
      }
    }

  for (const Case& c : cases)
  {
    QuarnixInstance target;
    Prepare(target, 3, 4, 0.8f, "In the target", "C:\\target.tqm");
    const Everything before = EverythingOf(target);
    EXPECT_EQ(Dispatch(target.e, effSetChunk, c.index, VstIntPtr(c.bytes.size()), const_cast<uint8_t*>(c.bytes.data())),
              0)
        << c.what;
    ASSERT_TRUE(EverythingOf(target) == before) << c.what;
  }
}

namespace
{
// Host bytes of a declared size of which only the first pages can be read: they hold the
// given bytes and zeros after them, the rest is reserved without access, so a reader
// that touched it would crash.
class GuardedBytes
{
public:
  GuardedBytes(const std::vector<uint8_t>& bytes, size_t size) : size_(size)
  {
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    reserved_ = (size + page - 1) / page * page;
    data_ = mmap(nullptr, reserved_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    EXPECT_NE(data_, MAP_FAILED);
    const size_t readable = (bytes.size() + page - 1) / page * page;
    EXPECT_EQ(mprotect(data_, readable, PROT_READ | PROT_WRITE), 0);
    std::memcpy(data_, bytes.data(), bytes.size());
  }
  ~GuardedBytes() { munmap(data_, reserved_); }
  GuardedBytes(const GuardedBytes&) = delete;
  GuardedBytes& operator=(const GuardedBytes&) = delete;
  void* Data() const { return data_; }
  VstIntPtr Size() const { return VstIntPtr(size_); }

private:
  void* data_ = nullptr;
  size_t size_;
  size_t reserved_ = 0;
};

// Host bytes that are not in memory yet, as those of a project file the host mapped and
// has not read: the first touch of each of their pages waits for the disk (here, a sleep
// in the fault handler before the page is let in). A plug-in that reads the host's bytes
// under the plug mutex keeps it through those waits, however fast it copies.
class PagedOutBytes
{
public:
  explicit PagedOutBytes(size_t capacity)
  {
    page_ = size_t(sysconf(_SC_PAGESIZE));
    reserved_ = (capacity + page_ - 1) / page_ * page_;
    base_ = static_cast<char*>(mmap(nullptr, reserved_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    EXPECT_NE(static_cast<void*>(base_), MAP_FAILED);
    struct sigaction action = {};
    action.sa_sigaction = &OnFault;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    EXPECT_EQ(sigaction(SIGSEGV, &action, &previous_), 0);
  }
  ~PagedOutBytes()
  {
    sigaction(SIGSEGV, &previous_, nullptr);
    munmap(base_, reserved_);
  }
  PagedOutBytes(const PagedOutBytes&) = delete;
  PagedOutBytes& operator=(const PagedOutBytes&) = delete;

  // The bytes, paged out again: every page waits once more at its first touch.
  void* Hand(const std::vector<uint8_t>& bytes)
  {
    EXPECT_LE(bytes.size(), reserved_);
    EXPECT_EQ(mprotect(base_, reserved_, PROT_READ | PROT_WRITE), 0);
    std::memcpy(base_, bytes.data(), bytes.size());
    EXPECT_EQ(mprotect(base_, reserved_, PROT_NONE), 0);
    return base_;
  }

private:
  static void OnFault(int, siginfo_t* info, void*)
  {
    char* at = static_cast<char*>(info->si_addr);
    if (at < base_ || at >= base_ + reserved_)
    {
      // Not a page of ours: the fault repeats once this returns, under the handler before.
      sigaction(SIGSEGV, &previous_, nullptr);
      return;
    }
    timespec disk{0, 2'000'000};
    nanosleep(&disk, nullptr);
    mprotect(base_ + size_t(at - base_) / page_ * page_, page_, PROT_READ);
  }

  static inline char* base_ = nullptr;
  static inline size_t reserved_ = 0;
  static inline size_t page_ = 0;
  static inline struct sigaction previous_ = {};
};

// A bank as large as a bank of this plug-in can be: every slot initialised and named
// with the longest name a slot keeps.
std::vector<uint8_t> LargestBank()
{
  QuarnixInstance q;
  Dispatch(q.e, effOpen);
  for (int i = 0; i < q.plug->NPresets(); ++i)
  {
    std::string name(255, char('a' + i % 26));
    Dispatch(q.e, effSetProgram, 0, i);
    Dispatch(q.e, effSetProgramName, 0, 0, name.data());
  }
  return ChunkOf(q, 0);
}
} // namespace

// A chunk larger than the largest one of its kind is refused before any of it is read
// beyond that size (the rest of the host's bytes cannot be read here at all), and
// nothing changes. The largest valid bank is taken.
TEST(QuarnixVst2, OversizedChunksAreRefusedAtOnce)
{
  const SourceChunks source;
  const std::vector<uint8_t>& program = source.program;
  const std::vector<uint8_t>& bank = source.bank;
  const std::vector<uint8_t> headerless(program.begin() + 8, program.end());
  const std::vector<uint8_t> largest = LargestBank();
  ASSERT_EQ(largest.size(), 8u + 101u * (4 + 255 + 1 + 9800) + kTailBytes);
  constexpr size_t k100MB = size_t(100) << 20;
  const struct
  {
    const char* what;
    int index;
    const std::vector<uint8_t>& bytes;
    size_t size;
  } cases[] = {
      {"program of 100 MB", 1, program, k100MB},
      {"bank of 100 MB", 0, bank, k100MB},
      {"headerless state of 100 MB as a bank", 0, headerless, k100MB},
      {"program and one byte", 1, program, program.size() + 1},
      // Past the slots, a bank may hold a tail of up to 64 KiB (its records come from
      // later versions too).
      {"largest bank and one byte more than a tail", 0, largest, largest.size() - kTailBytes + (64u << 10) + 1},
  };
  for (const auto& c : cases)
  {
    QuarnixInstance target;
    Prepare(target, 3, 4, 0.8f, "In the target", "C:\\target.tqm");
    const Everything before = EverythingOf(target);
    const GuardedBytes host(c.bytes, c.size);
    EXPECT_EQ(Dispatch(target.e, effSetChunk, c.index, host.Size(), host.Data()), 0) << c.what;
    ASSERT_TRUE(EverythingOf(target) == before) << c.what;
  }

  QuarnixInstance target;
  Prepare(target, 3, 4, 0.8f, "In the target", "C:\\target.tqm");
  ASSERT_EQ(Dispatch(target.e, effSetChunk, 0, VstIntPtr(largest.size()), const_cast<uint8_t*>(largest.data())), 1);
  EXPECT_EQ(ChunkOf(target, 0), largest);
}

// While a host sets chunks, the audio thread never waits for the plug mutex as long as
// the chunk takes to read, check and decode: valid programs and banks are read from the
// host's bytes (paged out, so that each read waits) and prepared outside it and put in
// place under it, chunks of 100 MB are refused at once.
TEST(QuarnixVst2, ChunksNeverKeepTheAudioThreadWaiting)
{
  const SourceChunks source;
  const std::vector<uint8_t>& program = source.program;
  const std::vector<uint8_t>& bank = source.bank;
  std::vector<uint8_t> huge(size_t(100) << 20, 0);
  PagedOutBytes paged(std::max(program.size(), bank.size()));

  QuarnixInstance target;
  Prepare(target, 3, 4, 0.8f, "In the target", "C:\\target.tqm");
  Dispatch(target.e, effSetSampleRate, 0, 0, nullptr, 44100.0f);
  Dispatch(target.e, effSetBlockSize, 0, 64);
  Dispatch(target.e, effMainsChanged, 0, 1);
  std::vector<float> inL(64), inR(64), outL(64), outR(64);
  for (size_t i = 0; i < inL.size(); ++i)
    inL[i] = inR[i] = 0.5f * float(std::sin(0.1 * double(i)));
  float* in[] = {inL.data(), inR.data()};
  float* out[] = {outL.data(), outR.data()};

  const struct
  {
    const char* what;
    int index;
    const std::vector<uint8_t>& bytes;
    bool huge;
    VstIntPtr answer;
  } kinds[] = {
      {"program", 1, program, false, 1},
      {"bank", 0, bank, false, 1},
      {"program of 100 MB", 1, program, true, 0},
      {"bank of 100 MB", 0, bank, true, 0},
  };
  constexpr int kEach = 5;
  constexpr int kKinds = int(sizeof kinds / sizeof kinds[0]);
  std::vector<VstIntPtr> answers;
  const LoadHolds times = HoldsWhileLoading(
      target.plug->GetMutex(), kKinds * kEach, [&] { target.e->processReplacing(target.e, in, out, 64); },
      [&](int k) {
        const auto& kind = kinds[k / kEach];
        void* data = paged.Hand(kind.bytes);
        VstIntPtr size = VstIntPtr(kind.bytes.size());
        if (kind.huge)
        {
          std::fill(huge.begin(), huge.begin() + long(bank.size()), uint8_t(0));
          std::copy(kind.bytes.begin(), kind.bytes.end(), huge.begin());
          data = huge.data();
          size = VstIntPtr(huge.size());
        }
        answers.push_back(Dispatch(target.e, effSetChunk, kind.index, size, data));
      });
  Dispatch(target.e, effMainsChanged, 0, 0);
  for (int k = 0; k < kKinds * kEach; ++k)
  {
    std::printf("%s %d: held the mutex %.3f ms at most; the audio thread waited %.3f ms at most\n",
                kinds[k / kEach].what, k % kEach, times.holds[size_t(k)], times.waits[size_t(k)]);
    EXPECT_EQ(answers[size_t(k)], kinds[k / kEach].answer) << kinds[k / kEach].what;
  }
  for (int kind = 0; kind < kKinds; ++kind)
    EXPECT_LT(ShortestOfLongest(times.holds, size_t(kind * kEach), kEach), 1.0) << kinds[kind].what;
  EXPECT_EQ(ChunkOf(target, 0), bank);
}

// A host thread gets and sets program and bank chunks while the audio thread runs blocks
// and the editor's timer runs on the window thread (the test's): each thread at its own
// pace for a fixed number of steps. The test command runs it under ThreadSanitizer, for
// the chunk paths that read and decode the host's bytes without the plug mutex.
TEST(QuarnixVst2, ChunksParametersAndProgramsWhileAudioAndTheEditorRun)
{
  const SourceChunks source;
  gfxtest::TestGraphics::UseImages(std::string(QX_SOURCE_DIR) + "/resources/images.rc");
  gfxtest::TestGraphics::Install();
  {
    QuarnixInstance target;
    Prepare(target, 3, 4, 0.8f, "In the target", "C:\\target.tqm");
    auto* gui = static_cast<gfxtest::TestGraphics*>(target.plug->GetGraphics());
    ASSERT_NE(gui, nullptr);
    gui->OpenWindow(nullptr);
    target.plug->OnEditorOpen();
    Dispatch(target.e, effSetSampleRate, 0, 0, nullptr, 44100.0f);
    Dispatch(target.e, effSetBlockSize, 0, 64);
    Dispatch(target.e, effMainsChanged, 0, 1);

    constexpr int kBlocks = 400, kHostSteps = 40, kTicks = 200;
    std::thread audio([&] {
      std::vector<float> inL(64, 0.25f), inR(64, -0.25f), outL(64), outR(64);
      float* in[] = {inL.data(), inR.data()};
      float* out[] = {outL.data(), outR.data()};
      Pacer pacer(std::chrono::microseconds(250));
      for (int k = 0; k < kBlocks; ++k)
      {
        target.e->processReplacing(target.e, in, out, 64);
        pacer.Wait();
      }
    });
    std::vector<VstIntPtr> answers;
    std::thread host([&] {
      Pacer pacer(std::chrono::milliseconds(2));
      for (int k = 0; k < kHostSteps; ++k)
      {
        // A parameter automated and a program chosen, then its own chunk taken and the
        // source's given: the host's copies, each time.
        target.e->setParameter(target.e, k % 45, float(k % 10) / 10.0f);
        Dispatch(target.e, effSetProgram, 0, k % 101);
        const int index = k % 2;
        std::vector<uint8_t> own = ChunkOf(target, index);
        std::vector<uint8_t> theirs = index == 0 ? source.bank : source.program;
        answers.push_back(Dispatch(target.e, effSetChunk, index, VstIntPtr(own.size()), own.data()));
        answers.push_back(Dispatch(target.e, effSetChunk, index, VstIntPtr(theirs.size()), theirs.data()));
        pacer.Wait();
      }
    });
    RunEditorTimer(*gui, kTicks);
    audio.join();
    host.join();
    Dispatch(target.e, effMainsChanged, 0, 0);
    EXPECT_EQ(answers, std::vector<VstIntPtr>(2 * kHostSteps, 1));
    EXPECT_EQ(ChunkOf(target, 1), source.program);
  }
  SetGraphicsMaker(nullptr);
  IGraphics::EmptyFontCache();
  IGraphics::EmptyBitmapCache();
}
