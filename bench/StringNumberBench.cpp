// Number parsing and formatting of String against the C library on the same seeded values; each
// benchmark checks that both sides read or wrote the same numbers.
#include "Util/String.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

// The texts are built once, on the first call, and handed out by reference, so both parsers read
// the same ones and the set-up stays outside their timed loops.
const std::vector<std::string>& SampleTexts()
{
  static const std::vector<std::string> texts = [] {
    std::mt19937 random(7);
    std::vector<std::string> out;
    // The generator gives unsigned 32-bit numbers; the cast to int makes the upper half negative
    // (4294967295 becomes -1), so signs are parsed too.
    for (int i = 0; i < 1000; ++i)
      out.push_back(std::to_string(static_cast<int>(random())));
    return out;
  }();
  return texts;
}

void BM_StringToInt(benchmark::State& state)
{
  // Converted before the timed loop, so building a String is not counted as parsing.
  std::vector<String> texts;
  for (const std::string& text : SampleTexts())
    texts.emplace_back(text.c_str());
  for (auto _ : state)
  {
    // A thousand ints can add up to about 2.1e12, far beyond an int.
    long long sum = 0;
    for (const String& text : texts)
      sum += text.ToInt().GetValue();
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * texts.size()));
}

void BM_Strtol(benchmark::State& state)
{
  const std::vector<std::string>& texts = SampleTexts();
  for (auto _ : state)
  {
    long long sum = 0;
    for (const std::string& text : texts)
      sum += std::strtol(text.c_str(), nullptr, 10);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * texts.size()));
}

void BM_ParsersAgree(benchmark::State& state)
{
  for (const std::string& text : SampleTexts())
  {
    checked_value<int> ours = String(text.c_str()).ToInt();
    // Validity is tested first, so GetValue is reached only for a parsed number.
    if (!ours.IsValid() || ours.GetValue() != std::strtol(text.c_str(), nullptr, 10))
      state.SkipWithError("String::ToInt and strtol disagree");
  }
  for (auto _ : state)
    benchmark::DoNotOptimize(state.iterations());
}

void BM_StringArg(benchmark::State& state)
{
  const String format("Window %1 at %2");
  char expected[64];
  std::snprintf(expected, sizeof(expected), "Window %d at %s", 42, "top");
  // Both sides must give "Window 42 at top", 16 characters and the final zero.
  if (!(format.Arg(42).Arg(String("top")) == expected))
    state.SkipWithError("String::Arg and snprintf disagree");
  for (auto _ : state)
  {
    String text = format.Arg(42).Arg(String("top"));
    benchmark::DoNotOptimize(text.c_str());
  }
}

// The one-pass form that texts from outside go through.
void BM_StringArgs(benchmark::State& state)
{
  const String format("Window %1 at %2");
  // Made outside the loop, unlike in BM_StringArg; the number is still formatted in each round.
  const String top("top");
  if (!(format.Args({ String::FromNumber(42), top }) == "Window 42 at top"))
    state.SkipWithError("String::Args gives another text");
  for (auto _ : state)
  {
    String text = format.Args({ String::FromNumber(42), top });
    benchmark::DoNotOptimize(text.c_str());
  }
}

void BM_Snprintf(benchmark::State& state)
{
  char buffer[64];
  for (auto _ : state)
  {
    std::snprintf(buffer, sizeof(buffer), "Window %d at %s", 42, "top");
    benchmark::DoNotOptimize(buffer);
  }
}

} // namespace

// The check runs before the loop, so one iteration is enough.
BENCHMARK(BM_ParsersAgree)->Iterations(1);
BENCHMARK(BM_StringToInt);
BENCHMARK(BM_Strtol);
BENCHMARK(BM_StringArg);
BENCHMARK(BM_StringArgs);
BENCHMARK(BM_Snprintf);
