/*
 * Presents one plug-in parameter record to a VST 3 host. The constructor copies the record's name,
 * unit label, step count, default and automation flag into the host's info once. The conversions
 * and texts ask the record on every call, so they always follow its current range and display
 * texts.
 */
#include "vst3/IEffectParameter.h"

#include "core/TextIO.h"
#include "vst3/WideText.h"

#include <cmath>

using namespace Steinberg;
using namespace Steinberg::Vst;

IEffectParameter::IEffectParameter(ParamRecord* record, ParamID id, UnitID unit) : record_(record)
{
  precision = record->GetDisplayPrecision();
  info.id = id;
  WidenToField(info.title, kString128Size, record->GetName());
  info.shortTitle[0] = 0;
  // The unit label is left empty when the record has a display text for its current value.
  WidenToField(info.units, kString128Size, record->HasDisplayTextFor(record->Value()) ? "" : record->GetLabel());
  // A non-double parameter gets max minus min steps: a range of 0 to 4 gives 4 steps and five
  // values. A double parameter gets 0, which is continuous.
  info.stepCount = record->Type() == kTypeDouble ? 0 : static_cast<int32>(record->GetMax() - record->GetMin());
  info.defaultNormalizedValue = record->GetNormalized(record->GetDefault());
  valueNormalized = info.defaultNormalizedValue;
  info.unitId = unit;
  info.flags = record->GetCanAutomate() ? ParameterInfo::kCanAutomate : ParameterInfo::kNoFlags;
}

ParamValue IEffectParameter::toPlain(ParamValue normalized) const
{
  return record_->Unstepped(normalized);
}

ParamValue IEffectParameter::toNormalized(ParamValue plain) const
{
  // NaN becomes the normalised bottom, 0, rather than passing into the record.
  if (std::isnan(plain))
    return 0.0;
  return record_->GetNormalized(plain);
}

void IEffectParameter::toString(ParamValue normalized, String128 text) const
{
  char buffer[128] = {};
  record_->GetDisplayTextFor(toPlain(normalized), buffer, sizeof buffer);
  WidenToField(text, kString128Size, buffer);
}

bool IEffectParameter::fromString(const TChar* text, ParamValue& normalized) const
{
  if (!text)
    return false;
  // Numbers are ASCII: anything else cannot be part of one.
  char narrow[128];
  int n = 0;
  for (; n + 1 < int(sizeof narrow) && text[n]; ++n)
    narrow[n] = text[n] < 0x80 ? static_cast<char>(text[n]) : '?';
  narrow[n] = 0;
  const char* end = narrow;
  const double value = TextIO::ParseDouble(narrow, &end);
  // When end has not moved, no digits were read.
  if (end == narrow || std::isnan(value))
    return false;
  normalized = record_->GetNormalized(value);
  return true;
}
