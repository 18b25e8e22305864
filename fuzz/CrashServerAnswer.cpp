#include "CrashReporter/CrashReportUploader.h"
#include "CrashReporter/UploadDelegate.h"
#include "Util/Utf.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

// The crash server's answer is whatever it chose to send, in pieces of any size, and may end in a failure
// after any byte (the first byte says whether it does, of which kind, whether its head came once the report
// had arrived whole, and how large the pieces are): the identifier taken from it must be text the dialog can
// show and the clipboard can take, UTF-8 without a control character; the report is told taken before the
// answer's end exactly when its head came after the whole report; and the upload counts as a success exactly
// when the report was taken and its answer ended whole, ended from outside, or had its whole identifier line
// before its own bytes failed.
namespace {

struct CountTaken : Crash::SendObserver
{
  int m_iTaken = 0;
  bool BeginSend(std::shared_ptr<const Crash::SendWord>) override { return true; }
  bool MaySendOnward() override { return true; }
  void NoteSendEnded(bool taken) override { m_iTaken += taken ? 1 : 0; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size == 0)
    return 0;
  const bool fails = (data[0] & 1) != 0;
  // Its own bytes failed (no HTTP), rather than what carried them (a stall).
  const bool malformed = (data[0] & 2) != 0;
  const bool arrived = (data[0] & 4) != 0;
  const size_t piece = (data[0] >> 3) + 1u;
  const std::string body(reinterpret_cast<const char*>(data + 1), size - 1);
  Crash::CrashReportUploader uploader;
  int code = -1;
  uploader.m_finished.Connect([&code](int finished, const String&) { code = finished; });
  const auto told = std::make_shared<CountTaken>();
  uploader.SetObserver(told);
  UploadDelegate delegate(&uploader);
  delegate.OnResponse(200, false, arrived);
  for (size_t at = 1; at < size; at += piece)
    delegate.OnData(data + at, std::min(piece, size - at));
  const int toldBeforeTheEnd = told->m_iTaken;
  if (fails)
    delegate.OnFailed(malformed ? Platform::UrlFailure::NotHttp : Platform::UrlFailure::Stalled, "failed");
  else
    delegate.OnFinished();
  const size_t marker = body.find("CrashID=");
  const bool whole = marker != std::string::npos && body.find('\n', marker) != std::string::npos;
  const bool success = arrived && (!fails || !malformed || whole);
  if (code != (success ? 0 : 1) || toldBeforeTheEnd != (arrived ? 1 : 0))
    std::abort();
  if (!success && !uploader.m_crashID.IsNull())
    std::abort();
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
