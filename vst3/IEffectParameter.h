// A host parameter that shows one plug-in parameter: its texts and its value conversions
// come from the parameter record, which the plug-in base owns and keeps alive.
#pragma once

#include "plugin/ParamRecord.h"

#include "public.sdk/source/vst/vstparameters.h"

class IEffectParameter : public Steinberg::Vst::Parameter
{
public:
  IEffectParameter(ParamRecord* record, Steinberg::Vst::ParamID id, Steinberg::Vst::UnitID unit);

  void toString(Steinberg::Vst::ParamValue normalized, Steinberg::Vst::String128 text) const SMTG_OVERRIDE;
  // Reads a number; a text that holds none leaves the value alone and returns false.
  bool fromString(const Steinberg::Vst::TChar* text, Steinberg::Vst::ParamValue& normalized) const SMTG_OVERRIDE;
  Steinberg::Vst::ParamValue toPlain(Steinberg::Vst::ParamValue normalized) const SMTG_OVERRIDE;
  Steinberg::Vst::ParamValue toNormalized(Steinberg::Vst::ParamValue plain) const SMTG_OVERRIDE;

  OBJ_METHODS(IEffectParameter, Parameter)

private:
  ParamRecord* record_;
};
