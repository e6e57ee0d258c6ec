/*
 * Checks the parameter table that InitAllParams builds on a TestBinding from a ProgramParams: 45
 * effect parameters followed by reserved ones, 63 in all. Effect parameters have fixed names,
 * groups, labels and display precision, and take their defaults and values from the program. Every
 * record is a double on 0..1 with linear shape, automatable and without display texts, so
 * parameters differ in their display only through precision. InitReservedParams and InitParam each
 * set up only part of the table, and InitParam ignores ids outside it.
 */
#include "TestBinding.h"
#include "plugin/ParamTable.h"
#include "plugin/QuarnixProgram.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace
{
using namespace Halvaren;

// One row of expected metadata per effect parameter. decimals is the display precision the record
// must report.
struct Expected
{
  const char* name;
  const char* group;
  int decimals;
  const char* label;
};

// Indexed by parameter id, so the row order must follow the effect ids. The precision-6 rows for
// ids 9 and 25 match the steps 1/12 and 1/3 checked at the end of the test.
const Expected kExpected[45] = {
    {"Input Volume", "Input", 3, ""},
    {"Input DC Offset", "Input", 3, ""},
    {"Input Saturation", "Input", 3, ""},
    {"Input Mono/Stereo Mode", "Input", 1, ""},
    {"Filter Unit On/Off", "Filter FX", 0, ""},
    {"Filter Input Drive", "Filter FX", 3, ""},
    {"Filter 1/2 Balance", "Filter FX", 3, ""},
    {"Filter Cutoff Frequency", "Filter FX", 3, "Hz"},
    {"Filter Resonance/Band-Width", "Filter FX", 3, ""},
    {"Filter 1 Type", "Filter FX", 6, ""},
    {"Filter 2 Type", "Filter FX", 6, ""},
    {"Filter FX Transition Speed", "Filter FX", 6, ""},
    {"Modulation Fx Unit On/Off", "Modulation FX", 0, ""},
    {"Ring Modulation Amount", "Modulation FX", 3, ""},
    {"Ring Modulation Frequency", "Modulation FX", 1, "Hz"},
    {"Ring Modulation Waveform", "Modulation FX", 1, ""},
    {"Phaser Depth", "Modulation FX", 3, ""},
    {"Phaser Feedback", "Modulation FX", 3, ""},
    {"Phaser Rate", "Modulation FX", 3, ""},
    {"Phaser Tempo Sync", "Modulation FX", 1, ""},
    {"Sample-Rate Reduction", "Distortion/Dynamic Shaper", 3, ""},
    {"Bit-Crash Quantization", "Distortion/Dynamic Shaper", 3, ""},
    {"Noise-Gate Level", "Distortion/Dynamic Shaper", 3, ""},
    {"Distortion Amount", "Distortion/Dynamic Shaper", 3, ""},
    {"Distortion Type", "Distortion/Dynamic Shaper", 3, ""},
    {"Distortion Mode", "Distortion/Dynamic Shaper", 6, ""},
    {"Distortion Curve Interpolation", "Distortion/Dynamic Shaper", 3, ""},
    {"Distortion Unit On/Off", "Distortion/Dynamic Shaper", 0, ""},
    {"Dynamic Shaper Amount", "Distortion/Dynamic Shaper", 3, ""},
    {"Dynamic Shaper Invert Shape", "Distortion/Dynamic Shaper", 0, ""},
    {"Dynamic Shaper Waveform", "Distortion/Dynamic Shaper", 6, ""},
    {"Dynamic Shaper Mode", "Distortion/Dynamic Shaper", 3, ""},
    {"Dynamic Shaper Polarity", "Distortion/Dynamic Shaper", 6, ""},
    {"EQ Bass Range", "3-Band Equalizer", 3, ""},
    {"EQ Mid Range", "3-Band Equalizer", 3, ""},
    {"EQ High Range", "3-Band Equalizer", 3, ""},
    {"EQ Low-Pass/High-Pass Filter", "3-Band Equalizer", 3, ""},
    {"Bypass All Effect Units", "", 0, ""},
    {"Output Stereo Panning", "Output", 3, ""},
    {"Output Saturation", "Output", 3, ""},
    {"Output Dry/Wet Mix", "Output", 3, ""},
    {"Output Limiter Level", "Output", 3, ""},
    {"Output Limiter Mode", "Output", 2, ""},
    {"Output Volume", "Output", 3, ""},
    {"Oversampling", "Output", 3, ""},
};

TEST(ParamTable, AllRecordsAsData)
{
  TestBinding effect;
  ProgramParams program;
  for (int id = 0; id < kNumEffectParams; ++id)
    program.Set(id, (id + 1) / 100.0); // a distinct default for every parameter
  InitAllParams(effect, program);

  // 45 effect parameters plus 18 reserved ones, numbered 00 to 17 as the checks on ids 45 and 62
  // show.
  ASSERT_EQ(effect.NParams(), 63);
  for (int id = 0; id < kNumParamsTotal; ++id)
  {
    SCOPED_TRACE(id);
    const ParamRecord* p = effect.GetParam(id);
    EXPECT_EQ(p->Type(), kTypeDouble);
    EXPECT_EQ(p->GetMin(), 0.0);
    EXPECT_EQ(p->GetMax(), 1.0);
    EXPECT_EQ(p->GetShape(), 1.0);
    EXPECT_TRUE(p->GetCanAutomate());
    EXPECT_FALSE(p->GetNegateDisplay());
    EXPECT_EQ(p->NDisplayTexts(), 0);
    if (id < kNumEffectParams)
    {
      EXPECT_STREQ(p->GetName(), kExpected[id].name);
      EXPECT_STREQ(p->GetGroup(), kExpected[id].group);
      EXPECT_STREQ(p->GetLabel(), kExpected[id].label);
      EXPECT_EQ(p->GetDisplayPrecision(), kExpected[id].decimals);
      EXPECT_EQ(p->GetDefault(), (id + 1) / 100.0);
      EXPECT_EQ(p->Value(), (id + 1) / 100.0);
    }
    else
    {
      char name[32];
      // Reserved names count from kFirstReservedParam with two digits, so id 45 is "Reserved
      // Parameter 00".
      std::snprintf(name, sizeof name, "Reserved Parameter %02d", id - kFirstReservedParam);
      EXPECT_STREQ(p->GetName(), name);
      EXPECT_STREQ(p->GetGroup(), "Reserved Group");
      EXPECT_EQ(p->GetDisplayPrecision(), 3);
      EXPECT_EQ(p->GetDefault(), 0.0);
    }
  }
  EXPECT_STREQ(effect.GetParam(45)->GetName(), "Reserved Parameter 00");
  EXPECT_STREQ(effect.GetParam(62)->GetName(), "Reserved Parameter 17");
  EXPECT_EQ(effect.GetParam(9)->GetStep(), 1.0 / 12.0);
  EXPECT_EQ(effect.GetParam(25)->GetStep(), 1.0 / 3.0);
}

TEST(ParamTable, DisplayTextsByKind)
{
  TestBinding effect;
  InitAllParams(effect, ProgramParams());
  struct Case
  {
    int id;
    double value;
    const char* text;
  };
  // Precision alone decides the text: 6 decimals give "0.500000", 0 give "1", 2 give "0.50" and 1
  // gives "0.6".
  const Case cases[] = {
      {kParamFilter1Type, 0.5, "0.500000"}, {kParamDistortionMode, 1.0, "1.000000"},
      {kParamFilterOnOff, 1.0, "1"},        {kParamBypassAll, 0.0, "0"},
      {kParamInputVolume, 0.25, "0.250"},   {kParamFilterCutoff, 0.5, "0.500"},
      {kParamLimiterMode, 0.5, "0.50"},     {kParamInputMode, 0.6, "0.6"},
      {kFirstReservedParam, 0.125, "0.125"},
  };
  for (const Case& c : cases)
  {
    char text[64];
    effect.GetParam(c.id)->GetDisplayTextFor(c.value, text, sizeof text);
    EXPECT_STREQ(text, c.text) << c.id;
  }
}

TEST(ParamTable, PanelsSetUpOnlyTheirOwnRecords)
{
  TestBinding effect;
  ProgramParams program;
  program.Set(kParamInputVolume, 0.3);
  InitReservedParams(effect);
  // InitReservedParams touches only the reserved ids, so effect records still have an empty name.
  EXPECT_STREQ(effect.GetParam(0)->GetName(), ""); // not yet set up
  EXPECT_STREQ(effect.GetParam(50)->GetName(), "Reserved Parameter 05");
  InitParam(effect, kParamInputVolume, program);
  EXPECT_EQ(effect.GetParam(0)->Value(), 0.3);
  EXPECT_STREQ(effect.GetParam(1)->GetName(), "");
  // Both 63, one past the last id, and -1 must be ignored without touching any record or failing.
  InitParam(effect, 63, program); // outside the table: nothing happens
  InitParam(effect, -1, program);
}
} // namespace
