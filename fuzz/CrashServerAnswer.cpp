#include "CrashReporter/CrashReportUploader.h"
#include "CrashReporter/UploadDelegate.h"
#include "Util/Utf.h"

#include <cstdint>
#include <cstdlib>

// The crash server's answer is whatever it chose to send: the identifier taken from it must be text the
// dialog can show and the clipboard can take, UTF-8 without a control character.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  Crash::CrashReportUploader uploader;
  UploadDelegate delegate(&uploader);
  delegate.OnResponse(200);
  delegate.OnData(data, size);
  delegate.OnFinished();
  const String& id = uploader.m_crashID;
  if (!Util::Utf::IsValidUtf8(id.c_str(), id.Length()))
    std::abort();
  for (uint32_t i = 0; i < id.Length(); ++i)
  {
    const unsigned char byte = static_cast<unsigned char>(id.At(i));
    const bool secondSet = byte == 0xC2 && i + 1 < id.Length() && static_cast<unsigned char>(id.At(i + 1)) <= 0x9F;
    if (byte < 0x20 || byte == 0x7F || secondSet)
      std::abort();
  }
  return 0;
}
