/*
 * Tests the plug-in base through TestBinding, whose host calls are recorded in vectors that the
 * tests read back. They cover its identity and default settings, which channel layouts it accepts,
 * and how the channels a host connects map onto buffers. They also cover the block-size limit and
 * its scratch buffers, and how host blocks reach ProcessBlock: in pieces, as 32-bit floats, or not
 * at all. The last tests cover parameter edits as the host sees them, whole-or-nothing state
 * loading, presets and the latency delay.
 */
#include "TestBinding.h"

#include "DenormalTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

namespace
{
TEST(EffectBase, IdentityAndConstruction)
{
  TestBinding e;
  // The test product has 63 parameters (valid indices 0..62, so 63 gives null) and 101 preset
  // slots, and the last slot starts uninitialised.
  EXPECT_EQ(e.NParams(), 63);
  EXPECT_EQ(e.NPresets(), 101);
  EXPECT_STREQ(e.GetEffectName(), "Test Effect");
  EXPECT_STREQ(e.GetMakerName(), "Test Maker");
  EXPECT_EQ(e.GetUniqueId(), 0x74457374);
  EXPECT_EQ(e.GetMakerId(), 0x546D6B72);
  EXPECT_EQ(e.GetVersion(), 0x00020304);
  EXPECT_EQ(e.GetHostCode(), -1);
  // Before any host prepares it, the base reports 44.1 kHz and a block size of 0.
  EXPECT_EQ(e.GetSampleRate(), 44100.0);
  EXPECT_EQ(e.GetBlockSize(), 0);
  EXPECT_EQ(e.NInChannels(), 2);
  EXPECT_EQ(e.NOutChannels(), 2);
  EXPECT_EQ(e.GetParam(-1), nullptr);
  EXPECT_EQ(e.GetParam(63), nullptr);
  EXPECT_EQ(e.GetParam(0)->Type(), kTypeNone);
  EXPECT_STREQ(e.GetPreset(0)->presetName, "empty");
  EXPECT_FALSE(e.GetPreset(100)->initialised);
}

TEST(EffectBase, LegalIO)
{
  TestBinding e;
  const struct
  {
    int in, out;
    bool legal;
  } cases[] = {{1, 1, true}, {2, 2, true}, {1, 2, false}, {2, 1, false}, {-1, 2, true}, {2, -1, true}, {3, 3, false}};
  for (auto c : cases)
    EXPECT_EQ(e.LegalIO(c.in, c.out), c.legal) << c.in << "-" << c.out;
}

TEST(EffectBase, InputAttachmentSkipsUnconnectedChannels)
{
  TestBinding e;
  e.SetBlockSize(4);
  e.ConnectInputChannels(0, 1, false);
  e.ConnectInputChannels(1, 1, true);
  double a[4] = {1, 2, 3, 4};
  double b[4] = {5, 6, 7, 8};
  double* host[] = {a, b};
  // The host's pointer list is taken in order by connected channels only: channel 0 is
  // disconnected and gets its own scratch buffer, so the host's first pointer goes to slot 1.
  e.AttachInputBuffers(0, 2, host);
  EXPECT_EQ(e.InputSlots()[1], a);
  EXPECT_EQ(e.InputSlots()[0], static_cast<double*>(e.GetInChannel(0)->scratch.Get()));
}

// What a host declares becomes the block size only within 1..kMaxBlockSize: a larger size
// prepares the scratch buffers for the cap alone, a size that is not positive keeps the
// last good one.
TEST(EffectBase, BlockSizeHeldToTheCapAndNonPositiveSizesIgnored)
{
  const int cap = IEffectBase::kMaxBlockSize;
  const struct
  {
    int declared;
    int expected;
  } steps[] = {{512, 512}, {0, 512}, {-5, 512}, {std::numeric_limits<int>::min(), 512}, {1 << 20, cap},
               {0, cap}, {std::numeric_limits<int>::max(), cap}, {cap - 1, cap - 1}, {cap, cap}};
  TestBinding e;
  for (auto step : steps)
  {
    e.SetBlockSize(step.declared);
    EXPECT_EQ(e.GetBlockSize(), step.expected) << step.declared;
    for (int i = 0; i < 2; ++i)
    {
      EXPECT_EQ(e.GetInChannel(i)->scratch.Size(), step.expected * 8) << step.declared;
      EXPECT_EQ(e.GetOutChannel(i)->scratch.Size(), step.expected * 8) << step.declared;
    }
  }
}

TEST(EffectBase, BlockSizeZeroesScratchOnlyWhenItChanges)
{
  TestBinding e;
  e.SetBlockSize(8);
  double* s = static_cast<double*>(e.GetInChannel(0)->scratch.Get());
  s[3] = 9.0;
  // Declaring the size already in force keeps the scratch contents; only a real change (8 to 16)
  // gives fresh, zeroed buffers.
  e.SetBlockSize(8);
  EXPECT_EQ(static_cast<double*>(e.GetInChannel(0)->scratch.Get())[3], 9.0);
  e.SetBlockSize(16);
  EXPECT_EQ(e.GetInChannel(0)->scratch.Size(), 16 * 8);
  for (int i = 0; i < 16; ++i)
    EXPECT_EQ(static_cast<double*>(e.GetInChannel(0)->scratch.Get())[i], 0.0);
}

TEST(EffectBase, BaseProcessCopiesAndZeroes)
{
  double in0[3] = {1, 2, 3}, in1[3] = {4, 5, 6};
  double out0[3] = {9, 9, 9}, out1[3] = {9, 9, 9};
  double* ins[] = {in0, in1};
  double* outs[] = {out0, out1};
  TestBinding stereo;
  // The base's own ProcessBlock copies each input to its output.
  stereo.ProcessBlock(ins, outs, 3);
  EXPECT_EQ(out1[2], 6.0);
  EXPECT_EQ(out0[0], 1.0);

  TestBinding monoIn("1-2");
  double z0[3] = {9, 9, 9}, z1[3] = {9, 9, 9};
  double* zs[] = {z0, z1};
  // With the "1-2" layout there is one input: the first output gets its copy and the second is
  // zeroed, not left at 9.
  monoIn.ProcessBlock(ins, zs, 3);
  EXPECT_EQ(z0[1], 2.0);
  EXPECT_EQ(z1[1], 0.0);
}

TEST(EffectBase, TestBindingFlushesDenormalsOnlyDuringTheCall)
{
  class Probe : public TestBinding
  {
  public:
    void ProcessBlock(double**, double**, int) override { flushed = DenormalScope::Active(); }
    bool flushed = false;
  } e;
  double l[4] = {}, r[4] = {};
  double* io[] = {l, r};
  // The lambda clears the flag, makes the call and returns what ProcessBlock saw inside it, for
  // the helper to judge against the mode outside the call.
  qxtest::ExpectFlushedOnlyDuringTheCall("ProcessAudio", [&] {
    e.flushed = false;
    e.ProcessAudio(io, io, 4);
    return e.flushed;
  });
}

// A host block longer than the prepared size is processed in pieces, in 32 and 64 bits,
// and nothing is written past a scratch buffer (ASan watches).
class Doubler : public TestBinding
{
public:
  // Counts the pieces it is handed and the longest one, so the splitting can be checked as well as
  // the samples.
  void ProcessBlock(double** in, double** out, int frames) override
  {
    ++calls;
    longest = std::max(longest, frames);
    for (int c = 0; c < 2; ++c)
      for (int i = 0; i < frames; ++i)
        out[c][i] = 2.0 * in[c][i];
  }
  int calls = 0;
  int longest = 0;
};

TEST(EffectBase, HostBlocksLongerThanPreparedRunInPieces)
{
  const int cap = IEffectBase::kMaxBlockSize;
  // A host that declared more than the cap gets its long blocks cut at the cap too.
  const struct
  {
    int declared;
    int frames;
    int calls;
    int longest;
  } cases[] = {{64, 200, 4, 64}, {1 << 20, 2 * cap + 100, 3, cap}};
  for (auto k : cases)
    for (int bits : {32, 64})
    {
      Doubler e;
      e.ConnectInputChannels(0, 2, true);
      e.ConnectOutputChannels(0, 2, true);
      e.SetBlockSize(k.declared);
      const int frames = k.frames;
      std::vector<double> dl(frames), dr(frames), ol(frames), orr(frames);
      std::vector<float> fl(frames), fr(frames), gl(frames), gr(frames);
      for (int i = 0; i < frames; ++i)
      {
        dl[i] = fl[i] = static_cast<float>(i);
        dr[i] = fr[i] = static_cast<float>(-i);
      }
      if (bits == 64)
      {
        double* in[] = {dl.data(), dr.data()};
        double* out[] = {ol.data(), orr.data()};
        e.ProcessHostBlock(in, out, frames);
      }
      else
      {
        float* in[] = {fl.data(), fr.data()};
        float* out[] = {gl.data(), gr.data()};
        // The 32-bit results are copied into the double arrays, so one check below serves both
        // overloads.
        e.ProcessHostBlock(in, out, frames);
        for (int i = 0; i < frames; ++i)
        {
          ol[i] = gl[i];
          orr[i] = gr[i];
        }
      }
      EXPECT_EQ(e.calls, k.calls) << k.declared << " " << bits;
      EXPECT_EQ(e.longest, k.longest) << k.declared << " " << bits;
      for (int i = 0; i < frames; ++i)
      {
        ASSERT_EQ(ol[i], 2.0 * i) << k.declared << " " << bits << " " << i;
        ASSERT_EQ(orr[i], -2.0 * i);
      }
    }
}

TEST(EffectBase, NothingPreparedGivesSilenceAndBypassPassesThrough)
{
  Doubler e;
  e.ConnectInputChannels(0, 2, true);
  e.ConnectOutputChannels(0, 2, true);
  float l[10], r[10], ol[10], orr[10];
  for (int i = 0; i < 10; ++i)
  {
    l[i] = r[i] = 1.0f;
    ol[i] = orr[i] = 5.0f;
  }
  float* in[] = {l, r};
  float* out[] = {ol, orr};
  // With no block size prepared (0), ProcessBlock is never called and the outputs are silenced,
  // the 5s overwritten with 0.
  e.ProcessHostBlock(in, out, 10);
  EXPECT_EQ(e.calls, 0);
  EXPECT_EQ(ol[9], 0.0f);
  e.SetBlockSize(4);
  e.SetBypassed(true);
  // Bypassed, the input passes to the output unchanged and ProcessBlock is still not called.
  e.ProcessHostBlock(in, out, 10);
  EXPECT_EQ(e.calls, 0);
  EXPECT_EQ(orr[9], 1.0f);
}

// A plug-in that reads the host's 32-bit input and writes its 32-bit output itself is
// handed the host's channels only while every input (every output) is connected, however
// the channels came to be connected: connecting one twice, disconnecting one that was not
// connected or ranges that reach past the channels change only what they name.
class FloatChannelsProbe : public TestBinding
{
public:
  FloatChannelsProbe()
  {
    // Both opt-ins are made at construction; without them the block always works on the base's
    // double buffers.
    ReadFloatInputsInBlock();
    WriteFloatOutputsInBlock();
  }
  void ProcessBlock(double** in, double** out, int frames) override
  {
    // Each accessor returns null unless every channel on its side is connected; the double buffers
    // are the fallback.
    const float* const* hostIn = HostFloatInputs();
    readsHost = hostIn != nullptr;
    float* const* hostOut = TakeHostFloatOutputs();
    writesHost = hostOut != nullptr;
    for (int c = 0; c < 2; ++c)
      for (int i = 0; i < frames; ++i)
      {
        const double x = hostIn ? static_cast<double>(hostIn[c][i]) : in[c][i];
        if (hostOut)
          hostOut[c][i] = static_cast<float>(3.0 * x);
        else
          out[c][i] = 3.0 * x;
      }
  }
  bool readsHost = false;
  bool writesHost = false;
};

TEST(EffectBase, HostFloatChannelsOnlyWhileEveryChannelIsConnected)
{
  // One instance runs through all steps, so each step starts from the connections the previous
  // steps left.
  FloatChannelsProbe e;
  e.SetBlockSize(8);
  const struct
  {
    const char* what;
    std::function<void(IEffectBase&)> act;
    bool readsHost;
    bool writesHost;
  } steps[] = {
      {"nothing connected", [](IEffectBase&) {}, false, false},
      {"all connected",
       [](IEffectBase& p) {
         p.ConnectInputChannels(0, 2, true);
         p.ConnectOutputChannels(0, 2, true);
       },
       true, true},
      {"an input connected twice", [](IEffectBase& p) { p.ConnectInputChannels(1, 1, true); }, true, true},
      {"an input disconnected", [](IEffectBase& p) { p.ConnectInputChannels(1, 1, false); }, false, true},
      {"disconnected twice", [](IEffectBase& p) { p.ConnectInputChannels(1, 1, false); }, false, true},
      {"connected again", [](IEffectBase& p) { p.ConnectInputChannels(1, 1, true); }, true, true},
      {"an output disconnected", [](IEffectBase& p) { p.ConnectOutputChannels(0, 1, false); }, true, false},
      {"a range past the channels", [](IEffectBase& p) { p.ConnectOutputChannels(-1, 9, true); }, true, true},
      {"every input off past the end", [](IEffectBase& p) { p.ConnectInputChannels(0, 5, false); }, false, true},
  };
  for (const auto& step : steps)
  {
    step.act(e);
    float l[8], r[8], ol[8], orr[8];
    for (int i = 0; i < 8; ++i)
    {
      l[i] = float(i + 1);
      r[i] = -float(i + 1);
      ol[i] = orr[i] = 7.0f;
    }
    // The host's arrays hold the connected channels only.
    float* in[2] = {};
    int k = 0;
    for (int c = 0; c < 2; ++c)
      if (e.GetInChannel(c)->connected)
        in[k++] = c == 0 ? l : r;
    float* out[2] = {};
    k = 0;
    for (int c = 0; c < 2; ++c)
      if (e.GetOutChannel(c)->connected)
        out[k++] = c == 0 ? ol : orr;
    // Both flags start opposite to the expected result, so a step in which ProcessBlock never ran
    // cannot pass by accident.
    e.readsHost = e.writesHost = !step.readsHost;
    e.ProcessHostBlock(in, out, 8);
    EXPECT_EQ(e.readsHost, step.readsHost) << step.what;
    EXPECT_EQ(e.writesHost, step.writesHost) << step.what;
    // Whichever way the samples went, a connected output holds the block's result, read
    // from the input in its place (an unconnected input reads silence).
    for (int c = 0; c < 2; ++c)
    {
      if (!e.GetOutChannel(c)->connected)
        continue;
      const float* o = c == 0 ? ol : orr;
      for (int i = 0; i < 8; ++i)
      {
        const float x = e.GetInChannel(c)->connected ? (c == 0 ? l[i] : r[i]) : 0.0f;
        ASSERT_EQ(o[i], 3.0f * x) << step.what << " channel " << c << " frame " << i;
      }
    }
  }
}

TEST(EffectBase, SetParamFromEditorSetsSendsAndNotifies)
{
  struct Watcher : TestBinding
  {
    void OnParameterChange(int index) override
    {
      // SetParamFromEditor already holds this mutex when it calls here, so locking it again must
      // not block.
      MutexLock lock(GetMutex()); // re-entrant inside SetParamFromEditor
      changes.push_back(index);
    }
    std::vector<int> changes;
  } e;
  e.GetParam(5)->InitDouble("p", 0, 0, 1, 0.001);
  e.SetParamFromEditor(5, 0.25);
  EXPECT_EQ(e.GetParam(5)->Value(), 0.25);
  ASSERT_EQ(e.sent.size(), 1u);
  EXPECT_EQ(e.sent[0].second, 0.25);
  EXPECT_EQ(e.changes, std::vector<int>{5});
  // Neither a NaN nor an index past 62 is applied or sent; the host still has one value and the
  // parameter keeps 0.25.
  e.SetParamFromEditor(5, std::numeric_limits<double>::quiet_NaN());
  e.SetParamFromEditor(99, 0.5);
  EXPECT_EQ(e.sent.size(), 1u);
  EXPECT_EQ(e.GetParam(5)->Value(), 0.25);
}

// Every value from the editor reaches the host inside an edit of its parameter: the one a
// press opened, or one of its own. A value the plug-in sets itself opens none.
TEST(EffectBase, EditorValuesReachTheHostInsideAnEditOfTheirParameter)
{
  using Sent = std::vector<std::pair<int, double>>;
  const struct
  {
    const char* what;
    std::function<void(TestBinding&)> act;
    std::vector<int> begun;
    Sent sent;
    std::vector<int> ended;
  } cases[] = {
      {"outside a press", [](TestBinding& e) { e.SetParamFromEditor(5, 0.25); }, {5}, {{5, 0.25}}, {5}},
      {"inside a press of its parameter",
       [](TestBinding& e) {
         e.BeginEditorEdit(5);
         e.SetParamFromEditor(5, 0.25);
         e.SetParamFromEditor(5, 0.5);
         e.EndEditorEdit(5);
       },
       {5},
       {{5, 0.25}, {5, 0.5}},
       {5}},
      {"inside a press of another parameter",
       [](TestBinding& e) {
         e.BeginEditorEdit(3);
         e.SetParamFromEditor(5, 0.25);
         e.EndEditorEdit(3);
       },
       {3, 5},
       {{5, 0.25}},
       {5, 3}},
      {"after the press ended",
       [](TestBinding& e) {
         e.BeginEditorEdit(5);
         e.EndEditorEdit(5);
         e.SetParamFromEditor(5, 0.25);
       },
       {5, 5},
       {{5, 0.25}},
       {5, 5}},
      {"set by the plug-in itself", [](TestBinding& e) { e.SetParamFromPlugIn(5, 0.25); }, {}, {{5, 0.25}}, {}},
      {"not a number", [](TestBinding& e) { e.SetParamFromEditor(5, std::numeric_limits<double>::quiet_NaN()); }, {},
       {}, {}},
      {"no such parameter", [](TestBinding& e) { e.SetParamFromEditor(99, 0.5); }, {}, {}, {}},
  };
  for (const auto& c : cases)
  {
    // A fresh binding for each case, so the recorded vectors start empty.
    TestBinding e;
    for (int i : {3, 5})
      e.GetParam(i)->InitDouble("p", 0, 0, 1, 0.001);
    c.act(e);
    EXPECT_EQ(e.begun, c.begun) << c.what;
    EXPECT_EQ(e.sent, c.sent) << c.what;
    EXPECT_EQ(e.ended, c.ended) << c.what;
  }
}

TEST(EffectBase, ParameterSerialisation)
{
  struct Counter : TestBinding
  {
    void OnParameterChange(int) override { ++changes; }
    int changes = 0;
  } e;
  for (int i = 0; i < IEffectBase::kNumParams; ++i)
    e.GetParam(i)->InitDouble("p", 0.5, 0, 1, 0.001);

  StateChunk ten;
  for (int i = 0; i < 10; ++i)
    ten.PutDouble(i / 10.0);
  // A short chunk gives -1, yet the ten values it held are applied and OnParameterChange still
  // runs once for each of the 63 parameters.
  EXPECT_EQ(e.UnserializeParams(ten, 0), -1);
  EXPECT_EQ(e.GetParam(9)->Value(), 0.9);
  EXPECT_EQ(e.GetParam(10)->Value(), 0.0);
  EXPECT_EQ(e.GetParam(11)->Value(), 0.5);
  EXPECT_EQ(e.changes, 63);

  StateChunk full;
  ASSERT_TRUE(e.SerializeParams(full));
  // 63 doubles at 8 bytes each make 504 bytes.
  EXPECT_EQ(full.Size(), 504);
  EXPECT_EQ(e.UnserializeParams(full, 0), 504);

  StateChunk hostile;
  for (int i = 0; i < IEffectBase::kNumParams; ++i)
    hostile.PutDouble(i == 3 ? std::numeric_limits<double>::quiet_NaN() : 1e300);
  // 1e300 is clamped to the top of the 0..1 range. The NaN at index 3 is skipped, so the 0.3 left
  // by the ten-value chunk stays.
  EXPECT_EQ(e.UnserializeParams(hostile, 0), 504);
  EXPECT_EQ(e.GetParam(3)->Value(), 0.3); // NaN is never applied: the value read before stays
  EXPECT_EQ(e.GetParam(4)->Value(), 1.0);

  // The state operation takes a state only whole: a short chunk or one with a value that
  // is not a number changes nothing.
  StateChunk other;
  for (int i = 0; i < IEffectBase::kNumParams; ++i)
    other.PutDouble(0.125);
  EXPECT_EQ(e.CheckState(other, 0), 504);
  // From offset 8 only 62 doubles remain, one short of a whole state.
  EXPECT_EQ(e.CheckState(other, 8), -1);
  std::vector<double> kept(IEffectBase::kNumParams);
  for (int i = 0; i < IEffectBase::kNumParams; ++i)
    kept[i] = e.GetParam(i)->Value();
  const int changesBefore = e.changes;
  // UnserializeState refuses the short chunk and the one holding a NaN outright: no value changes
  // and no change callback runs.
  for (const StateChunk* refused : {&ten, &hostile})
    EXPECT_EQ(e.UnserializeState(*refused, 0), -1);
  EXPECT_EQ(e.UnserializeState(other, 8), -1);
  for (int i = 0; i < IEffectBase::kNumParams; ++i)
    EXPECT_EQ(e.GetParam(i)->Value(), kept[i]) << i;
  EXPECT_EQ(e.changes, changesBefore);
  EXPECT_EQ(e.UnserializeState(other, 0), 504);
  EXPECT_EQ(e.GetParam(62)->Value(), 0.125);

  // Prepared without being taken, a state is what the plug-in writes once it took it.
  StateChunk wide;
  for (int i = 0; i < IEffectBase::kNumParams; ++i)
    wide.PutDouble(i % 2 ? -1e300 : 1e300);
  StateChunk prepared;
  EXPECT_EQ(e.PrepareState(wide, 0, prepared), 504);
  EXPECT_EQ(e.PrepareState(hostile, 0, prepared), -1);
  EXPECT_EQ(e.UnserializeState(wide, 0), 504);
  StateChunk written;
  e.SerializeState(written);
  ASSERT_EQ(prepared.Size(), written.Size());
  EXPECT_EQ(std::memcmp(prepared.GetData(), written.GetData(), 504), 0);

  std::vector<double> values(IEffectBase::kNumParams);
  for (int i = 0; i < IEffectBase::kNumParams; ++i)
    values[i] = e.GetParam(i)->Value();
  values[7] += 0.000001;
  // A difference of 1e-6 still counts as the same state; a further 1e-4 on top of it does not.
  EXPECT_TRUE(e.CompareState(values.data(), 0));
  values[7] += 0.0001;
  EXPECT_FALSE(e.CompareState(values.data(), 0));
}

TEST(EffectBase, Presets)
{
  TestBinding e;
  EXPECT_FALSE(e.RestorePreset(-1));
  // Only slots 0..100 exist.
  EXPECT_FALSE(e.RestorePreset(101));
  std::strcpy(e.GetPreset(3)->presetName, "user preset 1");
  std::strcpy(e.GetPreset(4)->presetName, "my user preset 2");
  // Restoring an empty slot turns it into a user preset holding the current 504-byte state. Its
  // name comes out as "user preset 3" while the other slots are named "user preset 1" and "my user
  // preset 2".
  EXPECT_TRUE(e.RestorePreset(100)); // empty slot becomes a user preset
  EXPECT_STREQ(e.GetPreset(100)->presetName, "user preset 3");
  EXPECT_EQ(e.GetCurrentPresetIdx(), 100);
  EXPECT_EQ(e.GetPreset(100)->chunk.Size(), 504);

  StateChunk chunk;
  e.SerializeParams(chunk);
  // Here the preset from the chunk lands in slot 0.
  EXPECT_TRUE(e.MakePresetFromChunk("First", chunk));
  EXPECT_STREQ(e.GetPreset(0)->presetName, "First");
  EXPECT_TRUE(e.RestorePreset(0));

  // An empty name leaves the old name in place; a 400-character name is cut to 255.
  e.ModifyCurrentPreset("");
  EXPECT_STREQ(e.GetPreset(0)->presetName, "First");
  const std::string longName(400, 'n');
  e.ModifyCurrentPreset(longName.c_str());
  EXPECT_EQ(std::strlen(e.GetPreset(0)->presetName), 255u);

  TestBinding f;
  StateChunk empty;
  f.MakePresetFromChunk("Broken", empty);
  // A preset made from an empty chunk cannot be restored, and the current preset index stays at 0.
  EXPECT_FALSE(f.RestorePreset(0));
  EXPECT_EQ(f.GetCurrentPresetIdx(), 0);
}

TEST(EffectBase, LatencyDelayLine)
{
  TestBinding e;
  e.CreateLatencyDelay();
  e.ConnectInputChannels(0, 2, true);
  e.ConnectOutputChannels(0, 2, true);
  e.SetBlockSize(8);
  // The delay line is created before the latency is set, and with a latency of 3 the pass-through
  // output starts with three zeros before the input follows.
  e.SetLatency(3);
  double l[8], r[8], ol[8], orr[8];
  for (int i = 0; i < 8; ++i)
  {
    l[i] = i + 1;
    r[i] = -(i + 1);
  }
  double* in[] = {l, r};
  double* out[] = {ol, orr};
  e.AttachInputBuffers(0, 2, in);
  e.AttachOutputBuffers(0, 2, out);
  e.PassThroughBuffers(8);
  const double expected[] = {0, 0, 0, 1, 2, 3, 4, 5};
  for (int i = 0; i < 8; ++i)
  {
    EXPECT_EQ(ol[i], expected[i]);
    EXPECT_EQ(orr[i], -expected[i]);
  }
}
} // namespace
