/*
 * Each RBJ design sets its feedback first, then its own numerator, the same formulas its numerator
 * template gives.
 */
#include "dsp/Designs.h"

namespace Dsp::RBJ::Design
{
void LowPass::design()
{
  setFeedback();
  setNumerator((1 - cs) / 2, 1 - cs, (1 - cs) / 2);
}

void HighPass::design()
{
  setFeedback();
  setNumerator((1 + cs) / 2, -(1 + cs), (1 + cs) / 2);
}

void BandPass1::design()
{
  setFeedback();
  // Element 2 is read as Q whatever its label, as BandPass1::numerator reads it.
  const double q = accepted[2];
  setNumerator(q * alpha, 0, -q * alpha);
}

void BandStop::design()
{
  setFeedback();
  setNumerator(1, -2 * cs, 1);
}
} // namespace Dsp::RBJ::Design
