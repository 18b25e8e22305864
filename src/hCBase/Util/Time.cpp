#include "Util/Time.h"

#include "Util/NamedFile.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <mutex>
#include <string>

namespace Util {
namespace Time {

namespace {

double MonotonicSeconds()
{
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The debug timer's process-wide values. The timer is meant for the main thread, but a lock costs
// nothing here and keeps a stray caller harmless.
struct TimingState
{
  std::mutex mutex;
  double start = 0.0;
  uint32_t count = 0;
  double sum = 0.0;
  float maximum = 0.0f;
  bool fileWritten = false;
  AlertHandler alert;
};

TimingState& Timing()
{
  static TimingState state;
  return state;
}

double ReadCpuFrequencyFromSys()
{
  std::ifstream file("/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq");
  unsigned long long kiloHertz = 0;
  if (file >> kiloHertz)
    return static_cast<double>(kiloHertz) * 1000.0;
  return 0.0;
}

double ReadCpuFrequencyFromCpuInfo()
{
  std::ifstream file("/proc/cpuinfo");
  std::string line;
  while (std::getline(file, line))
  {
    if (line.compare(0, 7, "cpu MHz") != 0)
      continue;
    size_t colon = line.find(':');
    if (colon == std::string::npos)
      return 0.0;
    double megaHertz = 0.0;
    if (std::sscanf(line.c_str() + colon + 1, "%lf", &megaHertz) == 1 && megaHertz > 0.0)
      return megaHertz * 1e6;
    return 0.0;
  }
  return 0.0;
}

} // namespace

uint64_t GetMilliseconds()
{
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1000u + (static_cast<uint64_t>(now.tv_nsec) + 500000u) / 1000000u;
}

double GetUptimeSeconds()
{
  return MonotonicSeconds();
}

double GetCpuFrequency()
{
  double frequency = ReadCpuFrequencyFromSys();
  if (frequency > 0.0)
    return frequency;
  return ReadCpuFrequencyFromCpuInfo();
}

int64_t GetTime()
{
  return static_cast<int64_t>(std::time(nullptr));
}

void StartTiming()
{
  TimingState& state = Timing();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.start = MonotonicSeconds();
}

void StopTiming(const char* path)
{
  TimingState& state = Timing();
  AlertHandler alert;
  char text[128];
  {
    std::lock_guard<std::mutex> lock(state.mutex);
    float elapsed = static_cast<float>((MonotonicSeconds() - state.start) * 1000.0);
    if (path)
    {
      ++state.count;
      state.sum += elapsed;
      if (elapsed > state.maximum)
        state.maximum = elapsed;
      // The log is begun afresh by the first line of the run and appended to after that; a name that
      // holds anything but a regular file is never opened.
      const NamedFile::Writing how = state.fileWritten ? NamedFile::Writing::Append : NamedFile::Writing::Replace;
      FILE* file = NamedFile::OpenToWrite(String(path), how).ReleaseStream(state.fileWritten ? "a" : "w");
      if (!file)
        return;
      state.fileWritten = true;
      std::fprintf(file, "%1.3f  mean = %1.4f  max = %1.4f  sum = %1.3f\n", static_cast<double>(elapsed),
                   static_cast<double>(static_cast<float>(state.sum / state.count)),
                   static_cast<double>(state.maximum), static_cast<double>(static_cast<float>(state.sum)));
      std::fclose(file);
      return;
    }
    std::snprintf(text, sizeof(text), "Time elapsed: %1.1f ms", static_cast<double>(elapsed));
    alert = state.alert;
  }
  // The alert is modal: it runs without the lock.
  if (alert)
    alert(String(text));
}

void SetAlertHandler(AlertHandler handler)
{
  TimingState& state = Timing();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.alert = std::move(handler);
}

} // namespace Time
} // namespace Util
