#pragma once

#include <httplib.h>

#include <mutex>
#include <string>

namespace CrashServer {

// Keeps every upload in a folder of its own, named after the crash identifier handed out for it:
//   field-<name>          the value of a form field
//   file-<name>           the bytes of an attached file
//   file-<name>.meta      "filename=..." and "content-type=..." lines of that file
// Names are percent-escaped (every byte but letters, digits, '_' and '-'), so no field name can
// leave the folder. The folder appears under its final name only when it is complete.
class UploadStore
{
public:
  explicit UploadStore(std::string folder);

  // Stores the parts and returns the fresh crash identifier; an empty text when storing failed.
  std::string Store(const httplib::MultipartFormDataMap& parts);

  static std::string NewCrashId();
  static std::string EscapeName(const std::string& name);

private:
  std::string m_folder;
  std::mutex m_mutex;
};

} // namespace CrashServer
