// Shared helpers of the filter library tests: the committed reference vectors, filters by
// short name, and plain signal helpers.
#pragma once

#include "dsp/Filter.h"
#include "core/Random.h"

#include <cmath>
#include <complex>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace DspTest
{
// One line of tests/data/dsp/reference.txt: the words before '|' and the numbers after it.
struct ReferenceLine
{
  std::vector<std::string> head;
  std::vector<double> values;
};

inline std::vector<ReferenceLine> readReference(const std::string& kind)
{
  std::vector<ReferenceLine> out;
  std::ifstream in(std::string(QX_TEST_DATA_DIR) + "/dsp/reference.txt");
  std::string line;
  while (std::getline(in, line))
  {
    std::istringstream words(line);
    words.imbue(std::locale::classic());
    ReferenceLine ref;
    std::string w;
    while (words >> w && w != "|")
      ref.head.push_back(w);
    if (ref.head.empty() || ref.head[0] != kind)
      continue;
    double v;
    while (words >> v)
      ref.values.push_back(v);
    out.push_back(ref);
  }
  return out;
}

template <class Design, class State = Dsp::DirectFormII>
std::unique_ptr<Dsp::Filter> make()
{
  return std::make_unique<Dsp::SmoothedFilterDesign<Design, 2, State>>(512);
}

// The designs by the short names of the reference file.
inline std::unique_ptr<Dsp::Filter> makeFilter(const std::string& name)
{
  using namespace Dsp;
  static const std::map<std::string, std::function<std::unique_ptr<Filter>()>> factories = {
      {"ChebyLP", make<ChebyshevI::Design::LowPass<4>>},
      {"ChebyHP", make<ChebyshevI::Design::HighPass<4>>},
      {"BesselLP", make<Bessel::Design::LowPass<4>>},
      {"BesselHP", make<Bessel::Design::HighPass<4>>},
      {"ButterHP", make<Butterworth::Design::HighPass<2>>},
      {"ButterBP", make<Butterworth::Design::BandPass<2>>},
      {"ButterBS", make<Butterworth::Design::BandStop<2>>},
      {"ShelfLow", make<Butterworth::Design::LowShelf<2>, DirectFormI>},
      {"ShelfHigh", make<Butterworth::Design::HighShelf<2>, DirectFormI>},
      {"ShelfBand", make<Butterworth::Design::BandShelf<2>, DirectFormI>},
      {"RbjLP", make<RBJ::Design::LowPass>},
      {"RbjHP", make<RBJ::Design::HighPass>},
      {"RbjBP", make<RBJ::Design::BandPass1>},
      {"RbjBS", make<RBJ::Design::BandStop>},
  };
  auto it = factories.find(name);
  return it == factories.end() ? nullptr : it->second();
}

// Every design and state combination the effect instantiates, for sweeps over all of them.
inline std::vector<std::pair<std::string, std::function<std::unique_ptr<Dsp::Filter>()>>> allInstances()
{
  using namespace Dsp;
  using DF1 = DirectFormI;
  using DF2 = DirectFormII;
  return {
      {"LowShelf/DF1", make<Butterworth::Design::LowShelf<2>, DF1>},
      {"BandShelf/DF1", make<Butterworth::Design::BandShelf<2>, DF1>},
      {"HighShelf/DF1", make<Butterworth::Design::HighShelf<2>, DF1>},
      {"ChebyLP/DF1", make<ChebyshevI::Design::LowPass<4>, DF1>},
      {"ChebyHP/DF1", make<ChebyshevI::Design::HighPass<4>, DF1>},
      {"RbjLP/DF2", make<RBJ::Design::LowPass, DF2>},
      {"RbjHP/DF2", make<RBJ::Design::HighPass, DF2>},
      {"RbjBP1/DF2", make<RBJ::Design::BandPass1, DF2>},
      {"RbjBS/DF2", make<RBJ::Design::BandStop, DF2>},
      {"ChebyHP/DF2", make<ChebyshevI::Design::HighPass<4>, DF2>},
      {"ChebyLP/DF2", make<ChebyshevI::Design::LowPass<4>, DF2>},
      {"ButterBP/DF2", make<Butterworth::Design::BandPass<2>, DF2>},
      {"ButterBS/DF2", make<Butterworth::Design::BandStop<2>, DF2>},
      {"BesselLP/DF2", make<Bessel::Design::LowPass<4>, DF2>},
      {"BesselHP/DF2", make<Bessel::Design::HighPass<4>, DF2>},
      {"ButterHP/DF1", make<Butterworth::Design::HighPass<2>, DF1>},
      {"ButterBP/DF1", make<Butterworth::Design::BandPass<2>, DF1>},
  };
}

// A block from leading values, zeros after them.
inline Dsp::FilterParams block(std::initializer_list<double> values)
{
  Dsp::FilterParams p{};
  int i = 0;
  for (double v : values)
    p[i++] = v;
  return p;
}

inline double magnitudeAt(const Dsp::Filter& f, double hz, double fs)
{
  return std::abs(f.response(hz / fs));
}

// Runs both channels of a filter over a signal and returns the left channel.
inline std::vector<double> run(Dsp::Filter& f, std::vector<double> left, int blockSize = 0)
{
  std::vector<double> right = left;
  const int n = int(left.size());
  const int step = blockSize > 0 ? blockSize : std::max(n, 1);
  for (int start = 0; start < n; start += step)
  {
    double* ch[2] = {left.data() + start, right.data() + start};
    f.process(std::min(step, n - start), ch);
  }
  return left;
}

// Uniform noise in [-1, 1] from the project's generator, the same on every platform.
inline std::vector<double> noise(int n, uint32_t seed)
{
  Random::Seed(seed);
  std::vector<double> x(n);
  for (double& v : x)
    v = Random::Next() / double(Random::kMax) * 2 - 1;
  return x;
}

inline std::vector<double> impulse(int n)
{
  std::vector<double> x(n, 0.0);
  x[0] = 1;
  return x;
}

// Plain discrete Fourier transform of a sequence at one normalised frequency.
inline std::complex<double> dft(const std::vector<double>& x, double normalizedFrequency)
{
  std::complex<double> sum = 0;
  for (size_t i = 0; i < x.size(); ++i)
    sum += x[i] * std::polar(1.0, -2 * 3.14159265358979323846 * normalizedFrequency * double(i));
  return sum;
}
} // namespace DspTest
