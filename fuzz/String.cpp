#include "Util/String.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

// Number parsing, editing and the UTF codecs on arbitrary bytes: no crash, and text that converts to
// UTF-16 converts back to the same bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const String text(bytes.c_str());
    text.ToInt(16);
    text.ToUInt64(36);
    text.ToShort();
    text.ToDouble();
    std::vector<String> parts;
    text.Simplified().Split(',', parts);
    if (!(String::Join(",", parts) == text.Simplified()))
        std::abort();
    String::UnicodeArray units = text.Unicode();
    if (units && !text.IsEmpty() && String::UnicodeLength(units.get()) < 100000 &&
        !(String(units.get(), String::kEncodingUTF8) == text))
        std::abort();
    return 0;
}
