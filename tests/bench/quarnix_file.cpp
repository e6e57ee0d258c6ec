// Runs a raw file of 32-bit float stereo frames (interleaved, 48 kHz) through the plug-in
// with every unit on, in 512-frame blocks, and writes the result in the same format: the
// plug-in's side of tools/bench-vs-sox.sh. Prints the processing loop's own time on
// standard error.
//   quarnix_file INPUT OUTPUT
#include "bench/EveryUnit.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

int main(int argc, char** argv)
{
  if (argc != 3)
  {
    std::fprintf(stderr, "usage: %s INPUT.f32 OUTPUT.f32\n", argv[0]);
    return 2;
  }
  // Large stream buffers, as sox is given in tools/bench-vs-sox.sh: both sides read and
  // write in the same 64 KiB pieces, so the file traffic costs them alike. The buffers are
  // our own (given none, glibc ignores the size and buffers one file system block), and
  // static, so that they outlive the streams even on an early return.
  constexpr size_t kStreamBuffer = 1 << 16;
  static char inBuffer[kStreamBuffer];
  static char outBuffer[kStreamBuffer];
  std::FILE* in = std::fopen(argv[1], "rb");
  std::FILE* out = std::fopen(argv[2], "wb");
  if (in == nullptr || out == nullptr || std::setvbuf(in, inBuffer, _IOFBF, kStreamBuffer) != 0 ||
      std::setvbuf(out, outBuffer, _IOFBF, kStreamBuffer) != 0)
  {
    std::perror("quarnix_file");
    return 1;
  }
  constexpr int kFrames = 512;
  auto q = std::make_unique<Quarnix>();
  qxtest::Prepare(*q, 48000.0, kFrames);
  bench::EveryUnitActive(*q);

  std::vector<float> io(2 * kFrames);
  qxtest::Block b(kFrames);
  std::chrono::duration<double> busy{0};
  size_t got;
  while ((got = std::fread(io.data(), sizeof(float) * 2, kFrames, in)) > 0)
  {
    for (size_t i = 0; i < got; ++i)
    {
      b.left[i] = io[2 * i];
      b.right[i] = io[2 * i + 1];
    }
    double* ins[] = {b.left.data(), b.right.data()};
    double* outs[] = {b.outLeft.data(), b.outRight.data()};
    const auto start = std::chrono::steady_clock::now();
    q->ProcessAudio(ins, outs, static_cast<int>(got));
    busy += std::chrono::steady_clock::now() - start;
    for (size_t i = 0; i < got; ++i)
    {
      io[2 * i] = static_cast<float>(b.outLeft[i]);
      io[2 * i + 1] = static_cast<float>(b.outRight[i]);
    }
    std::fwrite(io.data(), sizeof(float) * 2, got, out);
  }
  std::fprintf(stderr, "processing loop: %.3f s\n", busy.count());
  const bool readAll = std::ferror(in) == 0;
  const bool wroteAll = std::ferror(out) == 0;
  const bool closed = std::fclose(out) == 0;
  std::fclose(in);
  const bool ok = readAll && wroteAll && closed;
  return ok ? 0 : 1;
}
