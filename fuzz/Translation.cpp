#include "Language/Translator.h"

#include <cstdint>
#include <cstdlib>
#include <string>

// A translation table read from arbitrary bytes, then asked for texts with digits, line feeds and
// contexts: no crash, and a text without an entry comes back unchanged.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    Language::Translator translator;
    translator.Parse(bytes.data(), static_cast<int>(bytes.size()));
    const char* codes[] = { "en", "de", "ja", "xx" };
    for (const char* code : codes)
    {
        translator.SetLanguage(code);
        translator.Translate("Track 12", "mixer");
        translator.Translate("Line\nbreak 3|x", "");
        const String absent("\x01 never a key \x02");
        if (!(translator.Translate(absent, "") == absent))
            std::abort();
    }
    return 0;
}
