// Every factory program still sounds as the stored excerpts say, within 1e-7 per sample.
// The excerpts come from tools/factory-excerpts.sh; regenerate them only for a change that
// is meant to change the sound.
#include "FactoryExcerpts.h"
#include "SkipPolicy.h"

#include "core/Lanes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using namespace qxtest;

namespace
{
constexpr double kTolerance = 1e-7;

using ExcerptKey = std::pair<int, int>; // program, rate in Hz

std::map<ExcerptKey, std::vector<double>> ReadStoredExcerpts()
{
  std::map<ExcerptKey, std::vector<double>> stored;
  std::ifstream in(QX_TEST_DATA_DIR "/plugin/factory_excerpts.txt");
  std::string line;
  while (std::getline(in, line))
  {
    std::istringstream fields(line);
    int program = -1;
    int rate = 0;
    fields >> program >> rate;
    std::vector<double>& values = stored[{program, rate}];
    double v = 0.0;
    while (fields >> v)
      values.push_back(v);
  }
  return stored;
}

class FactoryReference : public ::testing::TestWithParam<double>
{
};

TEST_P(FactoryReference, EveryProgramMatchesItsStoredExcerpt)
{
  const double rate = GetParam();
  const auto stored = ReadStoredExcerpts();
  const int programs = Quarnix().NPresets();
  ASSERT_EQ(stored.size(), size_t(programs) * std::size(kExcerptRates)) << "the excerpt file is missing or incomplete";
  for (int p = 0; p < programs; ++p)
  {
    const auto it = stored.find({p, int(rate)});
    ASSERT_NE(it, stored.end()) << "program " << p;
    const std::vector<double>& expected = it->second;
    const std::vector<double> actual = RenderFactoryExcerpt(p, rate);
    ASSERT_EQ(actual.size(), expected.size()) << "program " << p;
    // A NaN counts as off; the report names the sample farthest off.
    int off = 0;
    size_t worst = 0;
    double worstDiff = -1.0;
    for (size_t i = 0; i < actual.size(); ++i)
    {
      const double d = std::fabs(actual[i] - expected[i]);
      if (d <= kTolerance)
        continue;
      ++off;
      if (!(d <= worstDiff))
      {
        worst = i;
        worstDiff = std::isnan(d) ? HUGE_VAL : d;
      }
    }
    EXPECT_EQ(off, 0) << "program " << p << " at " << rate << " Hz: farthest off is value " << worst << " (frame "
                      << worst / 2 << (worst % 2 ? ", right" : ", left") << "): " << actual[worst] << ", stored "
                      << expected[worst];
  }
}

// The four-lane loops run where the processor has AVX2; they must sound exactly as the
// two-lane ones, to the last bit, in every program.
TEST(FactoryReference, FourLanesSoundExactlyAsTwo)
{
  if (!Halvaren::WideLanes())
    QX_SKIP_UNLESS_REQUIRED("this processor has no AVX2");
  const int programs = Quarnix().NPresets();
  for (int p = 0; p < programs; ++p)
  {
    Halvaren::ForceTwoLanes(true);
    const std::vector<double> two = RenderFactoryExcerpt(p, 48000.0);
    Halvaren::ForceTwoLanes(false);
    const std::vector<double> four = RenderFactoryExcerpt(p, 48000.0);
    ASSERT_EQ(two.size(), four.size()) << "program " << p;
    EXPECT_EQ(std::memcmp(two.data(), four.data(), sizeof(double) * two.size()), 0) << "program " << p;
  }
}

INSTANTIATE_TEST_SUITE_P(Rates, FactoryReference, ::testing::ValuesIn(kExcerptRates),
                         [](const auto& rate) { return std::to_string(int(rate.param)); });
} // namespace
