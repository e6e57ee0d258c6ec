// Bilinear transforms with pre-warping from an analog prototype into a digital layout.
// Frequencies are normalised (Hz divided by the sample rate); the prototype's 1 rad/s
// lands on the given frequency or band edges, and its reference point is carried over.
#pragma once

#include "dsp/Biquad.h"

namespace Dsp
{
void bilinearLowPass(double fc, PoleZeroLayout& digital, const PoleZeroLayout& analog);
void bilinearHighPass(double fc, PoleZeroLayout& digital, const PoleZeroLayout& analog);
// fc the centre, fw the width of the band.
void bilinearBandPass(double fc, double fw, PoleZeroLayout& digital, const PoleZeroLayout& analog);
void bilinearBandStop(double fc, double fw, PoleZeroLayout& digital, const PoleZeroLayout& analog);
} // namespace Dsp
