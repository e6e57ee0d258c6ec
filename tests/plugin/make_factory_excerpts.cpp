// Writes the factory-program excerpts (FactoryExcerpts.h) of this build to a file: the
// stored reference (run by tools/factory-excerpts.sh), or with --exact every value
// exactly, to compare two builds bit for bit. Not a test.
//   make_factory_excerpts [--exact] OUTPUT
#include "FactoryExcerpts.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
  const bool exact = argc == 3 && std::strcmp(argv[1], "--exact") == 0;
  if (argc != 2 && !exact)
  {
    std::fprintf(stderr, "usage: %s [--exact] OUTPUT\n", argv[0]);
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
    for (double rate : qxtest::kExcerptRates)
      std::fprintf(out, "%s\n", qxtest::FormatExcerptLine(p, rate, qxtest::RenderFactoryExcerpt(p, rate), exact).c_str());
  return std::fclose(out) == 0 ? 0 : 1;
}
