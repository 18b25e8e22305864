/*
 * Saves the parts of one upload to disk and returns the identifier that names it. Store draws the
 * identifier, writes the parts under escaped names into a staging folder and renames that folder
 * once all writes have succeeded. The mutex lets one upload at a time write through a store.
 */
#include "UploadStore.h"

#include <cstdio>
#include <fstream>
#include <random>
#include <sys/stat.h>

namespace CrashServer {
namespace {

bool WriteFile(const std::string& path, const std::string& bytes)
{
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes what is still buffered, so a disk that fills up only here still makes good()
  // false.
  out.close();
  return out.good();
}

} // namespace

UploadStore::UploadStore(std::string folder)
  : m_folder(std::move(folder))
{
}

std::string UploadStore::NewCrashId()
{
  std::random_device device;
  static const char kHex[] = "0123456789abcdef";
  std::string id = "hc-";
  for (int i = 0; i < 4; ++i)
  {
    const unsigned int word = device();
    // Eight digits a word, highest first: "hc-", 16 digits, '-', 16 digits.
    for (int shift = 28; shift >= 0; shift -= 4)
      id += kHex[(word >> shift) & 0xF];
    if (i == 1)
      id += '-';
  }
  return id;
}

std::string UploadStore::EscapeName(const std::string& name)
{
  static const char kHex[] = "0123456789ABCDEF";
  std::string escaped;
  // Unsigned, or a byte from 0x80 up would give a negative table index below; '/' (0x2F) becomes
  // "%2F".
  for (unsigned char c : name)
  {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '_' || c == '-';
    if (plain)
    {
      escaped += char(c);
    }
    else
    {
      escaped += '%';
      escaped += kHex[c >> 4];
      escaped += kHex[c & 0xF];
    }
  }
  return escaped;
}

std::string UploadStore::Store(const httplib::MultipartFormDataMap& parts)
{
  const std::string id = NewCrashId();
  // Without a folder nothing is kept, but the caller still gets an identifier.
  if (m_folder.empty())
    return id;

  std::lock_guard<std::mutex> guard(m_mutex);
  const std::string staging = m_folder + "/.staging-" + id;
  if (::mkdir(staging.c_str(), 0700) != 0)
    return std::string();
  bool ok = true;
  for (const auto& entry : parts)
  {
    const httplib::MultipartFormData& part = entry.second;
    const std::string name = EscapeName(part.name);
    if (part.filename.empty() && part.content_type.empty())
    {
      // After the first failure, ok skips the remaining writes.
      ok = ok && WriteFile(staging + "/field-" + name, part.content);
    }
    else
    {
      ok = ok && WriteFile(staging + "/file-" + name, part.content);
      ok = ok && WriteFile(staging + "/file-" + name + ".meta",
                           "filename=" + part.filename + "\ncontent-type=" + part.content_type + "\n");
    }
  }
  if (!ok || std::rename(staging.c_str(), (m_folder + "/" + id).c_str()) != 0)
    return std::string();
  return id;
}

} // namespace CrashServer
