// Program and bank chunks over a plain effect whose state is its 63 parameter values:
// the header, the bank layout, round trips, and chunks that must change nothing.
#include "tests/TestProduct.h"
#include "Vst2Host.h"

#include "vst2/IEffectVST.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

using namespace qxtest;

namespace
{
constexpr int kStateBytes = IEffectBase::kNumParams * 8;
// What a bank carries after its slots: the current preset's record and the editor's size record.
constexpr size_t kTailBytes = 24;

std::vector<uint8_t> Bytes(const void* data, VstIntPtr size)
{
  const uint8_t* p = static_cast<const uint8_t*>(data);
  return std::vector<uint8_t>(p, p + size);
}

void AppendInt(std::vector<uint8_t>& out, int32_t v)
{
  // Grown and then copied into, rather than a range insert: g++ 12 inlines the insert into
  // a vector it has just copied and warns of a memmove beyond it (-Warray-bounds) that
  // never happens.
  const size_t at = out.size();
  out.resize(at + sizeof v);
  std::memcpy(out.data() + at, &v, sizeof v);
}

void AppendDouble(std::vector<uint8_t>& out, double v)
{
  const size_t at = out.size();
  out.resize(at + sizeof v);
  std::memcpy(out.data() + at, &v, sizeof v);
}

struct Effect
{
  Effect()
  {
    for (int i = 0; i < IEffectBase::kNumParams; ++i)
      plug->GetParam(i)->InitDouble("P", 0.0, 0.0, 1.0, 0.001);
  }
  ~Effect() { Dispatch(e, effClose); }

  void Fill(double base)
  {
    for (int i = 0; i < IEffectBase::kNumParams; ++i)
      plug->GetParam(i)->Set(base + i / 1000.0);
  }
  std::vector<double> Values() const
  {
    std::vector<double> v;
    for (int i = 0; i < IEffectBase::kNumParams; ++i)
      v.push_back(plug->GetParam(i)->Value());
    return v;
  }
  std::vector<uint8_t> Get(int index)
  {
    void* data = nullptr;
    const VstIntPtr size = Dispatch(e, effGetChunk, index, 0, &data);
    return size > 0 ? Bytes(data, size) : std::vector<uint8_t>{};
  }
  VstIntPtr Set(int index, const std::vector<uint8_t>& bytes)
  {
    return Dispatch(e, effSetChunk, index, VstIntPtr(bytes.size()), const_cast<uint8_t*>(bytes.data()));
  }
  // Every slot initialised with a state of its own and named after its index.
  void MakeBank(double offset = 0.0)
  {
    for (int i = 0; i < plug->NPresets(); ++i)
    {
      PresetRecord* p = plug->GetPreset(i);
      Fill(offset + i / 200.0);
      p->initialised = true;
      std::snprintf(p->presetName, sizeof p->presetName, "Slot %d", i);
      p->chunk.Clear();
      plug->SerializeState(p->chunk);
    }
  }

  IEffectVST* plug = new IEffectVST(kTestProduct, &HostCallback);
  AEffect* e = plug->GetAEffect();
};

struct PresetView
{
  bool initialised;
  std::string name;
  std::vector<uint8_t> state;
  bool operator==(const PresetView&) const = default;
};

std::vector<PresetView> Presets(const IEffectVST& plug)
{
  std::vector<PresetView> v;
  for (int i = 0; i < plug.NPresets(); ++i)
  {
    const PresetRecord* p = plug.GetPreset(i);
    v.push_back({p->initialised, p->presetName, Bytes(p->chunk.GetData(), p->chunk.Size())});
  }
  return v;
}
} // namespace

TEST(Vst2Chunks, HeaderReading)
{
  const struct
  {
    std::vector<uint8_t> bytes;
    int32_t version;
    int position;
  } cases[] = {
      {{0x74, 0x66, 0x66, 0x70, 0x00, 0x00, 0x01, 0x00, 0xAA}, 0x10000, 8},
      {{0x74, 0x66, 0x66, 0x70, 0xFF, 0xFF, 0x00, 0x00}, 0xFFFF, 8},
      {{0x74, 0x66, 0x66, 0x70, 0x00, 0x00}, 0, -1}, // the version is cut short
      {{0x74, 0x66, 0x66, 0x71, 0x00, 0x00, 0x01, 0x00}, 0, 0},
      {{0x74, 0x66}, 0, 0},
      {{}, 0, 0},
  };
  for (const auto& c : cases)
  {
    StateChunk chunk;
    chunk.PutBytes(c.bytes.data(), int32_t(c.bytes.size()));
    int position = 0;
    EXPECT_EQ(IEffectVST::ReadChunkHeader(chunk, &position), c.version);
    EXPECT_EQ(position, c.position);
  }
  StateChunk written;
  written.PutInt(5);
  IEffectVST::WriteChunkHeader(written);
  EXPECT_EQ(Bytes(written.GetData(), written.Size()),
            (std::vector<uint8_t>{0x74, 0x66, 0x66, 0x70, 0x00, 0x00, 0x01, 0x00}));
}

TEST(Vst2Chunks, ProgramChunkRoundTrip)
{
  Effect a;
  a.Fill(0.3);
  const std::vector<uint8_t> chunk = a.Get(1);
  ASSERT_EQ(chunk.size(), size_t(8 + kStateBytes));
  double first = 0.0;
  std::memcpy(&first, chunk.data() + 8, 8);
  EXPECT_EQ(first, 0.3);

  Effect b;
  b.plug->GetParam(0)->Set(0.9);
  ASSERT_EQ(b.Set(1, chunk), 1);
  EXPECT_EQ(b.Values(), a.Values());
  // The current slot holds the loaded state.
  EXPECT_EQ(Bytes(b.plug->GetPreset(0)->chunk.GetData(), b.plug->GetPreset(0)->chunk.Size()),
            std::vector<uint8_t>(chunk.begin() + 8, chunk.end()));
  // A chunk without the header is a state from its first byte, in both kinds.
  Effect c;
  ASSERT_EQ(c.Set(0, std::vector<uint8_t>(chunk.begin() + 8, chunk.end())), 1);
  EXPECT_EQ(c.Values(), a.Values());
}

// A bank holds every slot and, after them, the current program's index behind its tag. A
// fresh instance that takes it is on that program whether the host chooses it afterwards
// (as Ardour does) or not (as Qtractor does), and the state is the bank's current one,
// with the edits made after choosing the program.
TEST(Vst2Chunks, BankLayoutAndRoundTrip)
{
  Effect a;
  a.MakeBank();
  Dispatch(a.e, effSetProgram, 0, 42);
  a.plug->GetParam(3)->Set(0.77); // an edit of the current program goes into its slot
  const std::vector<uint8_t> bank = a.Get(0);
  size_t expected = 8;
  for (int i = 0; i < IEffectBase::kNumPresets; ++i)
    expected += 4 + std::strlen(a.plug->GetPreset(i)->presetName) + 1 + kStateBytes;
  ASSERT_EQ(bank.size(), expected + kTailBytes);
  int32_t nameLength = 0;
  std::memcpy(&nameLength, bank.data() + 8, 4);
  EXPECT_EQ(nameLength, 6);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bank.data() + 12), 6), "Slot 0");
  EXPECT_EQ(bank[18], 1);
  EXPECT_EQ(std::vector<uint8_t>(bank.begin() + long(expected), bank.end()),
            (std::vector<uint8_t>{'c', 'p', 'r', 'g', 4, 0, 0, 0, 42, 0, 0, 0, 'e', 'd', 's', 'z', 4, 0, 0, 0, 0, 0, 0, 0}));

  for (bool thenSetProgram : {false, true})
  {
    SCOPED_TRACE(thenSetProgram ? "program set after the bank" : "bank alone");
    Effect b;
    ASSERT_EQ(b.Set(0, bank), 1);
    if (thenSetProgram)
      Dispatch(b.e, effSetProgram, 0, 42);
    EXPECT_EQ(Dispatch(b.e, effGetProgram), 42);
    EXPECT_EQ(Presets(*b.plug), Presets(*a.plug));
    EXPECT_EQ(b.Values(), a.Values());
    EXPECT_EQ(b.plug->GetParam(3)->Value(), 0.77);
    EXPECT_EQ(b.Get(0), bank);
  }
  // Bytes after the index are left for later versions.
  std::vector<uint8_t> longer = bank;
  longer.insert(longer.end(), {1, 2, 3});
  Effect c;
  ASSERT_EQ(c.Set(0, longer), 1);
  EXPECT_EQ(Dispatch(c.e, effGetProgram), 42);

  // An uninitialised slot carries its name and flag only.
  a.plug->GetPreset(100)->initialised = false;
  EXPECT_EQ(a.Get(0).size(), expected - kStateBytes + kTailBytes);
}

// The editor's size the instance chose travels after a bank's slots and comes back in a
// fresh instance; a bank without it, or with a damaged one, loads and leaves the
// instance's own choice. A program is a preset: it carries none, and neither loading one
// nor choosing a program changes the size.
TEST(Vst2Chunks, TheChosenEditorSizeTravelsAfterTheBanksSlots)
{
  Effect a;
  a.MakeBank(0.1);
  a.plug->ChooseEditorScale(150);
  const std::vector<uint8_t> bank = a.Get(0);
  EXPECT_EQ(std::vector<uint8_t>(bank.end() - 12, bank.end()),
            (std::vector<uint8_t>{'e', 'd', 's', 'z', 4, 0, 0, 0, 150, 0, 0, 0}));
  const std::vector<uint8_t> program = a.Get(1);
  EXPECT_EQ(program.size(), size_t(8 + kStateBytes));

  auto cut = [&](size_t n) { return std::vector<uint8_t>(bank.begin(), bank.end() - long(n)); };
  const struct
  {
    const char* what;
    int index;
    std::vector<uint8_t> bytes;
    int32_t chosen;
  } cases[] = {
      {"bank", 0, bank, 150},
      {"bank without the tail", 0, cut(kTailBytes), 200},
      {"bank with the record cut short", 0, cut(1), 200},
      {"bank with only the record's tag", 0, cut(8), 200},
      {"program", 1, program, 200},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.what);
    Effect b;
    b.plug->ChooseEditorScale(200);
    ASSERT_EQ(b.Set(c.index, c.bytes), 1);
    EXPECT_EQ(b.Values(), a.Values());
    EXPECT_EQ(b.plug->ChosenEditorScale(), c.chosen);
    Dispatch(b.e, effSetProgram, 0, 7);
    EXPECT_EQ(b.plug->ChosenEditorScale(), c.chosen);
  }
}

namespace
{
// A bank as versions before the index wrote it, made by hand: the header, then every slot
// as its name, its flag and its 63 values, and nothing after the last slot.
std::vector<uint8_t> OlderBank()
{
  std::vector<uint8_t> bytes = {0x74, 0x66, 0x66, 0x70, 0x00, 0x00, 0x01, 0x00};
  for (int i = 0; i < IEffectBase::kNumPresets; ++i)
  {
    const std::string name = "Old " + std::to_string(i);
    AppendInt(bytes, int32_t(name.size()));
    bytes.insert(bytes.end(), name.begin(), name.end());
    bytes.push_back(1);
    for (int p = 0; p < IEffectBase::kNumParams; ++p)
      AppendDouble(bytes, i / 200.0 + p / 1000.0);
  }
  return bytes;
}
} // namespace

// Banks saved before they carried the index load as they always did: every slot comes, and
// the instance's current program takes its slot's state from the bank.
TEST(Vst2Chunks, BanksWithoutTheIndexLoadAsBefore)
{
  const std::vector<uint8_t> older = OlderBank();
  for (int current : {0, 3})
  {
    SCOPED_TRACE("on program " + std::to_string(current));
    Effect target;
    target.MakeBank();
    Dispatch(target.e, effSetProgram, 0, current);
    ASSERT_EQ(target.Set(0, older), 1);
    EXPECT_EQ(Dispatch(target.e, effGetProgram), current);
    EXPECT_STREQ(target.plug->GetPreset(100)->presetName, "Old 100");
    for (int p = 0; p < IEffectBase::kNumParams; ++p)
      EXPECT_EQ(target.Values()[size_t(p)], current / 200.0 + p / 1000.0) << p;
  }
}

TEST(Vst2Chunks, BankOfAnOlderVersionIsOneProgram)
{
  Effect a;
  a.Fill(0.5);
  std::vector<uint8_t> bytes = a.Get(1);
  bytes[4] = 0xFF;
  bytes[5] = 0xFF;
  bytes[6] = 0x00; // version 0x0000FFFF
  Effect b;
  const std::vector<PresetView> slotsBefore = Presets(*b.plug);
  ASSERT_EQ(b.Set(0, bytes), 1);
  EXPECT_EQ(b.Values(), a.Values());
  EXPECT_EQ(Presets(*b.plug)[1], slotsBefore[1]);
}

// Chunks that are cut short, or hold a value that is not a number, a name of negative
// length, or a current program's index that names no slot or one the bank leaves empty,
// are refused whole: no slot, value or program changes.
TEST(Vst2Chunks, BadChunksChangeNothing)
{
  Effect source;
  source.MakeBank(0.3);
  Dispatch(source.e, effSetProgram, 0, 42);
  const std::vector<uint8_t> bank = source.Get(0);
  source.plug->GetPreset(100)->initialised = false;
  const std::vector<uint8_t> sparse = source.Get(0);
  source.plug->GetPreset(100)->initialised = true;
  source.Fill(0.25);
  const std::vector<uint8_t> program = source.Get(1);

  std::vector<uint8_t> negativeName(bank.begin(), bank.begin() + 8);
  AppendInt(negativeName, -5);
  // Values that are not numbers: in the program, and in the bank's first and last slots.
  auto withValue = [](std::vector<uint8_t> bytes, size_t at, double v) {
    std::memcpy(bytes.data() + at, &v, 8);
    return bytes;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const size_t firstSlotState = 8 + 4 + std::strlen("Slot 0") + 1;
  const size_t indexAt = bank.size() - kTailBytes; // the index's record
  auto withInt = [](std::vector<uint8_t> bytes, size_t at, int32_t v) {
    std::memcpy(bytes.data() + at, &v, 4);
    return bytes;
  };

  const struct
  {
    int index;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {0, std::vector<uint8_t>(bank.begin(), bank.begin() + long(bank.size() / 2))}, // half the slots read
      {0, std::vector<uint8_t>(bank.begin(), bank.end() - long(kTailBytes) - 1)}, // the last slot cut short
      {0, negativeName},
      {0, std::vector<uint8_t>(bank.begin(), bank.begin() + 6)}, // header cut short
      {1, std::vector<uint8_t>(program.begin(), program.end() - 8)},
      {1, std::vector<uint8_t>(program.begin(), program.begin() + 8)},
      {1, {}},
      {1, withValue(program, 8, nan)},
      {1, withValue(program, program.size() - 8, -inf)},
      {0, withValue(bank, firstSlotState + 8 * 20, inf)},
      {0, withValue(bank, bank.size() - kTailBytes - 8, nan)}, // the last slot's last value
      // The current program's index after the slots: one that names no slot, or an empty one.
      {0, withInt(bank, indexAt + 8, -1)},
      {0, withInt(bank, indexAt + 8, 101)},
      {0, withInt(sparse, sparse.size() - kTailBytes + 8, 100)},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE("case " + std::to_string(&c - cases));
    Effect target;
    target.MakeBank();
    Dispatch(target.e, effSetProgram, 0, 3);
    target.plug->GetParam(0)->Set(0.625);
    const std::vector<double> values = target.Values();
    const std::vector<PresetView> slots = Presets(*target.plug);
    EXPECT_EQ(target.Set(c.index, c.bytes), 0);
    EXPECT_EQ(target.Values(), values);
    EXPECT_EQ(Presets(*target.plug), slots);
    EXPECT_EQ(Dispatch(target.e, effGetProgram), 3);
  }
  Effect target;
  EXPECT_EQ(Dispatch(target.e, effSetChunk, 1, -1, const_cast<uint8_t*>(program.data())), 0);
  EXPECT_EQ(Dispatch(target.e, effSetChunk, 1, 8, nullptr), 0);
}

TEST(Vst2Chunks, LentBytesAndNullPointers)
{
  Effect a;
  a.Fill(0.125);
  void* data = nullptr;
  const VstIntPtr size = Dispatch(a.e, effGetChunk, 1, 0, &data);
  ASSERT_EQ(size, 8 + kStateBytes);
  EXPECT_EQ(Dispatch(a.e, effGetChunk, 1, 0, nullptr), 0);
  // The host hands back the very bytes it was lent.
  a.plug->GetParam(0)->Set(0.9);
  EXPECT_EQ(Dispatch(a.e, effSetChunk, 1, size, data), 1);
  EXPECT_EQ(a.plug->GetParam(0)->Value(), 0.125);
}

// A host may hand back lent bytes after later gets of either kind, perhaps made by another
// of its threads: they are still live and hold a whole chunk of their kind.
TEST(Vst2Chunks, LentBytesOutliveLaterGets)
{
  const struct
  {
    const char* what;
    int index;
    std::vector<int> between;
  } cases[] = {
      {"program, then a program", 1, {1}},
      {"program, then banks and programs", 1, {0, 1, 0, 1, 1}},
      {"bank, then a bank", 0, {0}},
      {"bank, then programs and banks", 0, {1, 0, 0, 1}},
  };
  for (const auto& c : cases)
  {
    Effect a;
    a.MakeBank();
    Dispatch(a.e, effSetProgram, 0, 7);
    a.Fill(0.25);
    // A bank get keeps the current program's edits in its slot, as any set does.
    a.Get(0);
    void* data = nullptr;
    const VstIntPtr size = Dispatch(a.e, effGetChunk, c.index, 0, &data);
    ASSERT_GT(size, 0) << c.what;
    const std::vector<double> values = a.Values();
    const std::vector<PresetView> slots = Presets(*a.plug);
    for (int index : c.between)
    {
      void* other = nullptr;
      ASSERT_GT(Dispatch(a.e, effGetChunk, index, 0, &other), 0) << c.what;
    }
    a.plug->GetParam(0)->Set(0.9);
    EXPECT_EQ(Dispatch(a.e, effSetChunk, c.index, size, data), 1) << c.what;
    EXPECT_EQ(a.Values(), values) << c.what;
    EXPECT_EQ(Presets(*a.plug), slots) << c.what;
  }
}
