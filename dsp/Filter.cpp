/*
 * Filter's non-virtual parameter helpers: each default comes from paramInfo, lookup goes by kind,
 * and storing a block or one value always redesigns through applyParams.
 */
#include "dsp/Filter.h"

namespace Dsp
{
FilterParams Filter::defaultParams() const
{
  FilterParams block{};
  for (int i = 0; i < paramCount(); ++i)
    block[i] = paramInfo(i).defaultValue;
  return block;
}

int Filter::findParamIndex(int paramKind) const
{
  // Scanning from the end makes a duplicated kind resolve to its highest index.
  for (int i = paramCount() - 1; i >= 0; --i)
    if (paramInfo(i).kind == paramKind)
      return i;
  return -1;
}

void Filter::setParams(const FilterParams& block)
{
  m_params = block;
  applyParams(m_params);
}

void Filter::setParamByKind(int paramKind, double value)
{
  const int index = findParamIndex(paramKind);
  if (index < 0)
    return;
  m_params[index] = value;
  applyParams(m_params);
}
} // namespace Dsp
