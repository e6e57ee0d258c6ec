// Writes the factory-program excerpts (FactoryExcerpts.h) of this build to a file: the
// stored reference (run by tools/factory-excerpts.sh), or with --exact every value
// exactly, to compare two builds bit for bit. With --digest it renders two seconds of
// every program at two rates in blocks of changing sizes and writes one hash of every
// output bit per program and rate: the whole output, not excerpts, for checking that a
// change meant to leave the sound alone did. Not a test.
//   make_factory_excerpts [--exact | --digest] OUTPUT
#include "FactoryExcerpts.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace
{
uint64_t RenderDigest(int program, double rate)
{
  auto q = std::make_unique<Quarnix>();
  qxtest::Prepare(*q, rate, qxtest::kDigestMaxBlock);
  if (!q->RestorePreset(program))
    return 0;
  return qxtest::RenderFactoryDigest(rate, [&q](double** in, double** out, int frames) { q->ProcessAudio(in, out, frames); });
}
} // namespace

int main(int argc, char** argv)
{
  const bool exact = argc == 3 && std::strcmp(argv[1], "--exact") == 0;
  const bool digest = argc == 3 && std::strcmp(argv[1], "--digest") == 0;
  if (argc != 2 && !exact && !digest)
  {
    std::fprintf(stderr, "usage: %s [--exact | --digest] OUTPUT\n", argv[0]);
    return 2;
  }
  const char* path = argv[argc - 1];
  std::FILE* out = std::fopen(path, "w");
  if (out == nullptr)
  {
    std::perror(path);
    return 1;
  }
  const int programs = Quarnix().NPresets();
  for (int p = 0; p < programs; ++p)
  {
    if (digest)
    {
      for (double rate : qxtest::kDigestRates)
        std::fprintf(out, "%s\n", qxtest::FormatDigestLine(p, rate, RenderDigest(p, rate)).c_str());
      continue;
    }
    for (double rate : qxtest::kExcerptRates)
      std::fprintf(out, "%s\n", qxtest::FormatExcerptLine(p, rate, qxtest::RenderFactoryExcerpt(p, rate), exact).c_str());
  }
  return std::fclose(out) == 0 ? 0 : 1;
}
