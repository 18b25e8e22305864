// The taper laws against a plain C copy of their formulas (a C library of its own, called like ours), on
// the same seeded positions and values: both must give the same results before either is timed. Items
// are conversions.
#include "UI/Controls/Taper.h"
#include "peer/TaperFormulas.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {



// --- inputs -------------------------------------------------------------------------------------------

const int kCount = 1000000;
// Both ends can be drawn. With 20000 possible positions, a million picks repeat many of them.
const int kP0 = 1;
const int kP1 = 20000;

struct Law
{
  float lo, hi;
};

// A value range on which each law is defined.
Law RangeOf(int type)
{
  // Indexed by the law's number without a range check. A new law needs an entry here, in the same
  // order, as well as its number in both registrations below.
  static const Law ranges[] = {{-24, 24}, {20, 20000}, {0.25f, 4}, {0.01f, 100}, {-4, 16}, {-8, 27}, {-100, 10}};
  return ranges[type];
}

// The fixed seed gives our side and the C copy the same positions, though each run makes its own
// list.
std::vector<int> Positions()
{
  std::mt19937 random(25);
  std::uniform_int_distribution<int> pick(kP0, kP1);
  std::vector<int> positions(kCount);
  for (int& p : positions)
    p = pick(random);
  return positions;
}

// The seed depends on the law, so each law has its own sequence, the same in every run.
std::vector<float> Values(int type)
{
  std::mt19937 random(type + 100);
  const Law law = RangeOf(type);
  std::uniform_real_distribution<float> pick(law.lo, law.hi);
  std::vector<float> values(kCount);
  for (float& v : values)
    v = pick(random);
  return values;
}

bool SameResults(int type, const std::vector<int>& positions, const std::vector<float>& values)
{
  const Law law = RangeOf(type);
  // Every 97th pair is compared, 10310 of the million, in both directions.
  for (int i = 0; i < kCount; i += 97)
  {
    const float ours = UI::Taper::PositionToValue(type, positions[i], {kP0, kP1}, {law.lo, law.hi}, 50.0f);
    // Compared exactly, without a tolerance: a change in the order or precision of the arithmetic
    // on one side can fail this.
    if (ours != c_pv(type, positions[i], kP0, kP1, law.lo, law.hi, 50.0f))
      return false;
    if (UI::Taper::ValueToPosition(type, values[i], {kP0, kP1}, {law.lo, law.hi}, 50.0f) !=
        c_vp(type, values[i], kP0, kP1, law.lo, law.hi, 50.0f))
      return false;
  }
  return true;
}

void BM_TaperPositionToValue(benchmark::State& state)
{
  const int type = static_cast<int>(state.range(0));
  // The second argument picks the side: 0 for ours, 1 for the C copy.
  const bool ours = state.range(1) == 0;
  const std::vector<int> positions = Positions();
  if (!SameResults(type, positions, Values(type)))
  {
    state.SkipWithError("results differ from the C copy");
    return;
  }
  const Law law = RangeOf(type);
  for (auto _ : state)
  {
    // The sum uses each result, so the calls cannot be dropped as unused. The side is chosen
    // outside the inner loops and costs nothing per item.
    float sum = 0;
    if (ours)
      for (int p : positions)
        sum += UI::Taper::PositionToValue(type, p, {kP0, kP1}, {law.lo, law.hi}, 50.0f);
    else
      for (int p : positions)
        sum += c_pv(type, p, kP0, kP1, law.lo, law.hi, 50.0f);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kCount);
  state.SetLabel(ours ? "ours" : "C copy");
}

void BM_TaperValueToPosition(benchmark::State& state)
{
  const int type = static_cast<int>(state.range(0));
  const bool ours = state.range(1) == 0;
  const std::vector<float> values = Values(type);
  if (!SameResults(type, Positions(), values))
  {
    state.SkipWithError("results differ from the C copy");
    return;
  }
  const Law law = RangeOf(type);
  for (auto _ : state)
  {
    // A million positions near 20000 add up to 2e10, more than an int holds.
    long sum = 0;
    if (ours)
      for (float v : values)
        sum += UI::Taper::ValueToPosition(type, v, {kP0, kP1}, {law.lo, law.hi}, 50.0f);
    else
      for (float v : values)
        sum += c_vp(type, v, kP0, kP1, law.lo, law.hi, 50.0f);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kCount);
  state.SetLabel(ours ? "ours" : "C copy");
}

// Seven laws by two sides, 14 runs for each direction.
BENCHMARK(BM_TaperPositionToValue)->ArgsProduct({{0, 1, 2, 3, 4, 5, 6}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TaperValueToPosition)->ArgsProduct({{0, 1, 2, 3, 4, 5, 6}, {0, 1}})->Unit(benchmark::kMillisecond);

} // namespace
