#include "core/SharedData.h"

#include <benchmark/benchmark.h>

// First construction: the tables and every embedded image decoded.
static void sharedDataConstruction (benchmark::State& state)
{
    for (auto _ : state)
    {
        SharedData shared;
        benchmark::DoNotOptimize (shared.modelCount);
    }
}
BENCHMARK (sharedDataConstruction)->Unit (benchmark::kMillisecond);

// The brightness/contrast adjustment of one image, per pixel.
static void sharedDataAdjust (benchmark::State& state)
{
    juce::Image image (juce::Image::ARGB, 1024, 1024, true);
    image.clear (image.getBounds(), juce::Colour (0x80a06040));
    for (auto _ : state)
        benchmark::DoNotOptimize (SharedData::adjusted (image, 0.2f, 0.3f));
    state.SetItemsProcessed (state.iterations() * 1024 * 1024);
}
BENCHMARK (sharedDataAdjust)->Unit (benchmark::kMillisecond);
