// The editor's hot raster operations on its 580 x 750 back buffer: background and image
// blits, the oscilloscope's short line segments and the panel fills; and how long the PNG
// loader takes to refuse data that ends inside a chunk.
#include "graphics/pix/PIX_Draw.h"
#include "graphics/pix/PIX_Png.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
constexpr int kWidth = 580;
constexpr int kHeight = 750;

void FillPattern(PIX_IBitmap& bitmap, bool varyAlpha)
{
  PIX_Pixel* bits = bitmap.GetBits();
  for (int y = 0; y < bitmap.GetHeight(); ++y)
    for (int x = 0; x < bitmap.GetWidth(); ++x)
    {
      const PIX_Pixel alpha = varyAlpha ? PIX_Pixel((x * 7 + y * 3) & 0xFF) : 0xFF;
      bits[y * bitmap.GetRowSpan() + x] = alpha << 24 | PIX_Pixel(x * 5 & 0xFF) << 16 | PIX_Pixel(y & 0xFF) << 8 | 0x40;
    }
}

// Arguments: source width, height, mode, whether the source alpha varies. The graphics
// object draws images without a blend as a source-alpha copy (0x10000).
void BM_Blit(benchmark::State& state)
{
  PIX_SysBitmap dest(kWidth, kHeight);
  PIX_MemBitmap src(int32_t(state.range(0)), int32_t(state.range(1)));
  const PIX_BlendMode mode = PIX_BlendMode(state.range(2));
  FillPattern(src, state.range(3) != 0);
  const int x = (kWidth - src.GetWidth()) / 2;
  for (auto _ : state)
  {
    PIX_Blit(&dest, &src, x, 0, nullptr, 1.0f, mode);
    benchmark::DoNotOptimize(dest.GetBits());
  }
}
BENCHMARK(BM_Blit)
    ->Args({kWidth, kHeight, PIX_BLEND_COPY, 0})
    ->Args({kWidth, kHeight, PIX_BLEND_USE_SOURCE_ALPHA, 0})
    ->Args({531, 210, PIX_BLEND_USE_SOURCE_ALPHA, 1})
    ->Unit(benchmark::kMicrosecond);

// One oscilloscope-like frame: a trace of short segments of about 2 pixels across the
// display; range(0) lines, range(1) antialiased.
void BM_ShortLines(benchmark::State& state)
{
  PIX_SysBitmap dest(kWidth, kHeight);
  const int count = int(state.range(0));
  const bool antialias = state.range(1) != 0;
  std::vector<int> xs(size_t(count) + 1), ys(size_t(count) + 1);
  for (int i = 0; i <= count; ++i)
  {
    xs[size_t(i)] = 30 + (i * 520 / count);
    ys[size_t(i)] = 400 + int(std::lround(100.0 * std::sin(i * 0.05)));
  }
  for (auto _ : state)
  {
    for (int i = 0; i < count; ++i)
      PIX_Line(&dest, xs[size_t(i)], ys[size_t(i)], xs[size_t(i) + 1], ys[size_t(i) + 1], 0xFF40FF40, 1.0f,
               PIX_BLEND_USE_SOURCE_ALPHA, antialias);
    benchmark::DoNotOptimize(dest.GetBits());
  }
}
BENCHMARK(BM_ShortLines)->Args({2000, 1})->Args({2076, 0})->Unit(benchmark::kMicrosecond);

void BM_FillRect(benchmark::State& state)
{
  PIX_SysBitmap dest(kWidth, kHeight);
  const float alpha = float(state.range(0)) / 100.0f;
  for (auto _ : state)
  {
    PIX_FillRect(&dest, 35, 600, 510, 40, 0xFF203040, alpha, PIX_BLEND_COPY);
    benchmark::DoNotOptimize(dest.GetBits());
  }
}
BENCHMARK(BM_FillRect)->Arg(100)->Arg(50)->Arg(30)->Unit(benchmark::kMicrosecond);

void BM_RoundRect(benchmark::State& state)
{
  PIX_SysBitmap dest(kWidth, kHeight);
  for (auto _ : state)
  {
    PIX_RoundRect(&dest, 35.0f, 600.0f, 510.0f, 40.0f, 3.0f, 0xFFFFFFFF, 1.0f, PIX_BLEND_USE_SOURCE_ALPHA);
    benchmark::DoNotOptimize(dest.GetBits());
  }
}
BENCHMARK(BM_RoundRect)->Unit(benchmark::kMicrosecond);

// 16 bytes: the signature, then a chunk header claiming 0x7FFFFFFF bytes of type "aaaa".
void BM_PngShortInput(benchmark::State& state)
{
  static const unsigned char kShort[16] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A,
                                           0x7F, 0xFF, 0xFF, 0xFF, 'a',  'a',  'a',  'a'};
  for (auto _ : state)
  {
    PIX_MemBitmap* b = PIX_LoadPNGFromMemory(kShort, sizeof kShort);
    benchmark::DoNotOptimize(b);
    delete b;
  }
}
BENCHMARK(BM_PngShortInput)->Unit(benchmark::kMicrosecond);
} // namespace
