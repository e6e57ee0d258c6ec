// Program and bank chunks as a host hands them to effSetChunk, and FXP headers: whatever
// the bytes, nothing is read out of bounds, and a refused chunk leaves every parameter
// as it was.
#include "tests/TestProduct.h"
#include "vst2/Fxp.h"
#include "vst2/IEffectVST.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace
{
IEffectVST& Effect()
{
  static IEffectVST* effect = [] {
    IEffectVST* e = new IEffectVST(kTestProduct, nullptr);
    for (int i = 0; i < e->NParams(); ++i)
      e->GetParam(i)->InitDouble("P", 0.5, 0.0, 1.0, 0.001);
    return e;
  }();
  return *effect;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size < 1)
    return 0;
  IEffectVST& effect = Effect();
  AEffect* e = effect.GetAEffect();
  const uint8_t mode = data[0] % 3;
  ++data;
  --size;
  if (mode == 2)
  {
    Fxp::Header header;
    if (Fxp::ReadHeader(data, size, effect.GetUniqueId(), effect.NParams(), &header))
    {
      float value = 0.0f;
      for (int i = 0; i < effect.NParams() && Fxp::ReadParamValue(data, size, i, &value); ++i)
        effect.GetParam(i)->SetNormalized(value);
    }
    return 0;
  }
  std::vector<double> before;
  for (int i = 0; i < effect.NParams(); ++i)
    before.push_back(effect.GetParam(i)->Value());
  const VstIntPtr answer =
      e->dispatcher(e, effSetChunk, mode == 0 ? 0 : 1, VstIntPtr(size), const_cast<uint8_t*>(data), 0.0f);
  if (answer == 0)
  {
    for (int i = 0; i < effect.NParams(); ++i)
      if (effect.GetParam(i)->Value() != before[size_t(i)])
        __builtin_trap();
  }
  return 0;
}
