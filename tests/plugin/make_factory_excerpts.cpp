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
// FNV-1a over the bytes of the samples.
uint64_t Digest(uint64_t h, const double* x, int n)
{
  const auto* bytes = reinterpret_cast<const unsigned char*>(x);
  for (size_t i = 0; i < sizeof(double) * static_cast<size_t>(n); ++i)
    h = (h ^ bytes[i]) * 0x100000001b3ull;
  return h;
}

uint64_t RenderDigest(int program, double rate)
{
  auto q = std::make_unique<Quarnix>();
  qxtest::Prepare(*q, rate, 1024);
  if (!q->RestorePreset(program))
    return 0;
  static constexpr int kSizes[] = {512, 37, 1024, 1, 300, 64};
  uint64_t h = 0xcbf29ce484222325ull;
  int done = 0;
  for (int k = 0; done < 2 * int(rate); ++k)
  {
    qxtest::Block b(kSizes[k % 6]);
    qxtest::FillExcerptInput(b, rate, done);
    b.Run(*q);
    h = Digest(h, b.outLeft.data(), int(b.outLeft.size()));
    h = Digest(h, b.outRight.data(), int(b.outRight.size()));
    done += int(b.left.size());
  }
  return h;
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
      for (double rate : {44100.0, 96000.0})
        std::fprintf(out, "%d %d %016llx\n", p, int(rate), static_cast<unsigned long long>(RenderDigest(p, rate)));
      continue;
    }
    for (double rate : qxtest::kExcerptRates)
      std::fprintf(out, "%s\n", qxtest::FormatExcerptLine(p, rate, qxtest::RenderFactoryExcerpt(p, rate), exact).c_str());
  }
  return std::fclose(out) == 0 ? 0 : 1;
}
