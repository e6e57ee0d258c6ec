// The plug-in over the VST 3 binding, natively: the host session of the module test,
// and its output kept as the reference the Windows module must reproduce.
#include "QuarnixScenario.h"

#include "vst3/VST3Module.h"

#include <cstdio>

extern "C" Steinberg::IPluginFactory* PLUGIN_API GetPluginFactory();

TEST(QuarnixVst3, HostSessionThroughTheFactory)
{
  Steinberg::IPluginFactory* factory = GetPluginFactory();
  ASSERT_NE(factory, nullptr);
  const std::vector<double> trace = qxtest::RunScenario(factory);
  factory->release();
  ASSERT_EQ(trace.size(), size_t(151 + 20) * qxtest::kScenarioBlock * 2);
  double loudest = 0.0;
  for (double v : trace)
  {
    ASSERT_TRUE(std::isfinite(v));
    loudest = std::max(loudest, std::fabs(v));
  }
  EXPECT_GT(loudest, 0.1);
  // The reference for the Windows module's run of the same session.
  if (FILE* f = std::fopen(QX_REFERENCE_TRACE, "wb"))
  {
    std::fwrite(trace.data(), sizeof(double), trace.size(), f);
    std::fclose(f);
  }
}
