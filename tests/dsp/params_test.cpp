/*
 * Checks the parameter description each design exposes: its kind, name, two channels, ordered
 * parameter kinds and labels, maximum order, and logic_error for indices out of range. designTable
 * holds the expected description of each design. The makeParamInfo rows fix each slot's short
 * name, range and default. The remaining tests cover finding parameters by kind, the toNative and
 * toControl mappings between a 0..1 control position and the native value, and the toText
 * formatting.
 */
#include "DspTestSupport.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace Dsp;
using DspTest::make;

namespace
{
// This is one expected description. maxOrder is compared only against a parameter of kind Order,
// so the 0 given for the RBJ rows is never checked.
struct DesignRow
{
  std::unique_ptr<Filter> filter;
  int kind;
  const char* name;
  std::vector<std::pair<int, const char*>> params; // kind and label by index
  int maxOrder;
};

std::vector<DesignRow> designTable()
{
  // cutoff and centre share the Frequency kind and differ only in their labels.
  const std::pair<int, const char*> fs{SampleRate, "Sample Rate"}, order{Order, "Order"},
      cutoff{Frequency, "Cutoff Frequency"}, centre{Frequency, "Center Frequency"},
      bwHz{BandwidthHz, "Bandwidth (Hz)"}, gain{Gain, "Gain"}, ripple{RippleDb, "Ripple dB"}, q{Q, "Resonance"},
      bwOct{BandwidthOctaves, "Bandwidth (Octaves)"};
  std::vector<DesignRow> rows;
  // Each maximum order matches the design's template argument: LowShelf<2> gives 2 and LowPass<4>
  // gives 4. Across the table, kinds 0 to 6 are low pass, high pass, band pass, band stop, low
  // shelf, high shelf and band shelf.
  rows.push_back({make<Butterworth::Design::LowShelf<2>>(), 4, "Butterworth Low Shelf", {fs, order, cutoff, gain}, 2});
  rows.push_back({make<Butterworth::Design::HighShelf<2>>(), 5, "Butterworth High Shelf", {fs, order, cutoff, gain}, 2});
  rows.push_back({make<Butterworth::Design::BandShelf<2>>(), 6, "Butterworth Band Shelf",
                  {fs, order, centre, bwHz, gain}, 2});
  rows.push_back({make<Butterworth::Design::HighPass<2>>(), 1, "Butterworth High Pass", {fs, order, cutoff}, 2});
  rows.push_back({make<Butterworth::Design::BandPass<2>>(), 2, "Butterworth Band Pass", {fs, order, centre, bwHz}, 2});
  rows.push_back({make<Butterworth::Design::BandStop<2>>(), 3, "Butterworth Band Stop", {fs, order, centre, bwHz}, 2});
  rows.push_back({make<ChebyshevI::Design::LowPass<4>>(), 0, "Chebyshev I Low Pass", {fs, order, cutoff, ripple}, 4});
  rows.push_back({make<ChebyshevI::Design::HighPass<4>>(), 1, "Chebyshev I High Pass", {fs, order, cutoff, ripple}, 4});
  rows.push_back({make<Bessel::Design::LowPass<4>>(), 0, "Bessel Low Pass", {fs, order, cutoff}, 4});
  rows.push_back({make<Bessel::Design::HighPass<4>>(), 1, "Bessel High Pass", {fs, order, cutoff}, 4});
  // The RBJ designs have no order parameter, so the frequency sits at index 1.
  rows.push_back({make<RBJ::Design::LowPass>(), 0, "RBJ Low Pass", {fs, cutoff, q}, 0});
  rows.push_back({make<RBJ::Design::HighPass>(), 1, "RBJ High Pass", {fs, cutoff, q}, 0});
  rows.push_back({make<RBJ::Design::BandPass1>(), 2, "RBJ Band Pass 1", {fs, centre, bwOct}, 0});
  rows.push_back({make<RBJ::Design::BandStop>(), 3, "RBJ Band Stop", {fs, centre, bwOct}, 0});
  return rows;
}
} // namespace

TEST(FilterInterface, EveryDesignDescribesItsParameters)
{
  for (const DesignRow& row : designTable())
  {
    SCOPED_TRACE(row.name);
    const Filter& f = *row.filter;
    EXPECT_EQ(f.kind(), row.kind);
    EXPECT_EQ(f.name(), row.name);
    EXPECT_EQ(f.channelCount(), 2);
    ASSERT_EQ(f.paramCount(), int(row.params.size()));
    for (int i = 0; i < f.paramCount(); ++i)
    {
      const ParamInfo info = f.paramInfo(i);
      EXPECT_EQ(info.kind, row.params[i].first) << i;
      EXPECT_STREQ(info.label, row.params[i].second) << i;
      if (info.kind == Order)
      {
        EXPECT_EQ(info.maxValue, row.maxOrder);
      }
    }
    // Both ends of the index range throw: paramCount itself and -1.
    EXPECT_THROW(f.paramInfo(f.paramCount()), std::logic_error);
    EXPECT_THROW(f.paramInfo(-1), std::logic_error);
  }
}

TEST(FilterInterface, MisuseExceptionCarriesItsText)
{
  auto f = make<Butterworth::Design::LowShelf<2>>();
  try
  {
    // The low shelf has four parameters, so index 4 is the first one out of range.
    f->paramInfo(4);
    FAIL();
  }
  catch (const std::logic_error& e)
  {
    EXPECT_STREQ(e.what(), "invalid usage of ParamInfo");
  }
}

TEST(FilterInterface, DescriptionRows)
{
  struct Row
  {
    ParamInfo info;
    const char* shortName;
    double min, max, def;
  };
  // The 4 passed in shows up as the Order maximum. Q and the octave bandwidth carry -4..4, which
  // the mapping test shows to be powers of two: 2^-4 to 2^4.
  const Row rows[] = {
      {makeParamInfo(ParamSlot::SampleRate, 4), "Fs", 11025, 192000, 44100},
      {makeParamInfo(ParamSlot::Order, 4), "Order", 1, 4, 2},
      {makeParamInfo(ParamSlot::CutoffFrequency, 4), "Fc", 10, 22040, 2000},
      {makeParamInfo(ParamSlot::BandwidthHz, 4), "BW", 10, 22040, 1720},
      {makeParamInfo(ParamSlot::Gain, 4), "Gain", -24, 24, -6},
      {makeParamInfo(ParamSlot::RippleDb, 4), "Ripple", 0.001, 12, 0.01},
      {makeParamInfo(ParamSlot::Q, 4), "Q", -4, 4, 1},
      {makeParamInfo(ParamSlot::BandwidthOctaves, 4), "BW", -4, 4, 1},
  };
  for (const Row& r : rows)
  {
    SCOPED_TRACE(r.info.label);
    EXPECT_STREQ(r.info.shortName, r.shortName);
    EXPECT_EQ(r.info.minValue, r.min);
    EXPECT_EQ(r.info.maxValue, r.max);
    EXPECT_EQ(r.info.defaultValue, r.def);
  }
}

TEST(FilterInterface, FindsParametersByKindAndFillsDefaults)
{
  auto shelf = make<Butterworth::Design::BandShelf<2>>();
  auto rbj = make<RBJ::Design::LowPass>();
  EXPECT_EQ(shelf->findParamIndex(Frequency), 2);
  EXPECT_EQ(shelf->findParamIndex(Gain), 4);
  EXPECT_EQ(rbj->findParamIndex(Order), -1);
  // The defaults are each slot's default in order, for example 2000 Hz for the frequency and 1720
  // Hz for the bandwidth.
  EXPECT_EQ(shelf->defaultParams(), DspTest::block({44100, 2, 2000, 1720, -6}));
  EXPECT_EQ(rbj->defaultParams(), DspTest::block({44100, 2000, 1}));

  rbj->setParams(rbj->defaultParams());
  const FilterParams before = rbj->params();
  // Setting a kind the design lacks leaves every parameter unchanged.
  rbj->setParamByKind(Order, 3);
  EXPECT_EQ(rbj->params(), before);
  rbj->setParamByKind(Frequency, 500);
  EXPECT_EQ(rbj->params()[1], 500);
}

TEST(FilterInterface, ValueMappings)
{
  const ParamInfo order = makeParamInfo(ParamSlot::Order, 4);
  const ParamInfo freq = makeParamInfo(ParamSlot::CutoffFrequency, 4);
  const ParamInfo q = makeParamInfo(ParamSlot::Q, 4);
  const ParamInfo gain = makeParamInfo(ParamSlot::Gain, 4);
  struct Case
  {
    const ParamInfo& info;
    double x;
    double native;
  };
  // Order maps linearly and is rounded: 1 + 3 × 0.5 = 2.5 gives 3. Frequency maps geometrically:
  // 10 × (2204)^0.5 = sqrt(10 × 22040). Q is 2^(-4 + 8x), so 0.5 gives 1. Gain is -24 + 48x, so
  // 0.25 gives -12.
  const Case cases[] = {
      {order, 0, 1},  {order, 0.5, 3}, {order, 1, 4},   {freq, 0, 10},       {freq, 1, 22040},
      {freq, 0.5, std::sqrt(10.0 * 22040)}, {q, 0, 0.0625}, {q, 0.5, 1}, {q, 1, 16}, {gain, 0.25, -12},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(std::string(c.info.label) + " at " + std::to_string(c.x));
    EXPECT_NEAR(c.info.toNative(c.info, c.x), c.native, 1e-9 * std::max(1.0, c.native));
    // The order's position is linear while its value is rounded, so only the others go back.
    if (c.info.kind != Order)
    {
      EXPECT_NEAR(c.info.toControl(c.info, c.native), c.x, 1e-12);
    }
  }
  // The inverse of the order mapping is (3 - 1) / 3 = 2/3, before any rounding.
  EXPECT_NEAR(order.toControl(order, 3), 2.0 / 3, 1e-15);
  // log(2000/10) / log(22040/10) is about 0.688.
  EXPECT_NEAR(freq.toControl(freq, 2000), std::log(200.0) / std::log(2204.0), 1e-12);
  EXPECT_NEAR(freq.toControl(freq, 2000), 0.688, 0.0005);
}

TEST(FilterInterface, Texts)
{
  const ParamInfo hz = makeParamInfo(ParamSlot::CutoffFrequency, 4);
  const ParamInfo db = makeParamInfo(ParamSlot::Gain, 4);
  const ParamInfo real = makeParamInfo(ParamSlot::Q, 4);
  const ParamInfo order = makeParamInfo(ParamSlot::Order, 4);
  struct Case
  {
    const ParamInfo& info;
    double v;
    const char* text;
  };
  // Hz texts drop the fraction and stop at 0 for negatives. dB texts show three decimals below 1,
  // two below 10 and one from 10 up. Q shows three decimals, and the order is truncated: 3.7 gives
  // "3".
  const Case cases[] = {
      {hz, 2000.9, "2000 Hz"}, {hz, 44100, "44100 Hz"}, {hz, -0.5, "0 Hz"},    {db, -0.5, "-0.500 dB"},
      {db, 0.01, "0.010 dB"},  {db, 9.99, "9.99 dB"},    {db, -6, "-6.00 dB"}, {db, 10, "10.0 dB"},
      {db, 24, "24.0 dB"},     {real, 0.7071068, "0.707"}, {real, 1, "1.000"}, {order, 3.7, "3"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.info.toText(c.info, c.v), c.text);
}
