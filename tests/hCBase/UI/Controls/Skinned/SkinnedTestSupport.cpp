#include "SkinnedTestSupport.h"

#include "Util/FolderPath.h"
#include "Util/ResourceManager.h"

#include <unistd.h>

namespace hc::test {

std::string Join(const std::vector<std::string>& log)
{
  std::string out;
  for (const std::string& entry : log)
    out += (out.empty() ? "" : ",") + entry;
  return out;
}

bool LoadTestPictures()
{
  char path[4096];
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0)
    return false;
  std::string folder(path, static_cast<size_t>(length));
  folder = folder.substr(0, folder.rfind('/') + 1);
  return Util::ResourceManager::Instance().Load(Util::FolderPath(folder.c_str()));
}

uint32_t Blend(uint32_t src, uint32_t dst, int alpha)
{
  if (alpha >= 255)
    return 0xFF000000u | (src & 0xFFFFFFu);
  if (alpha <= 0)
    return 0xFF000000u | (dst & 0xFFFFFFu);
  uint32_t out = 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8)
  {
    const int s = static_cast<int>((src >> shift) & 0xFF);
    const int d = static_cast<int>((dst >> shift) & 0xFF);
    out |= static_cast<uint32_t>((s * alpha + d * (255 - alpha) + 128) >> 8) << shift;
  }
  return out;
}

} // namespace hc::test
