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
    // A key is the text of an English line, so the table can hold this one only when the bytes do;
    // with an entry it is translated like any other (to the empty text where a language has no line).
    const std::string absentText("\x01 never a key \x02");
    const bool mayHaveEntry = bytes.find(absentText) != std::string::npos;
    const char* codes[] = { "en", "de", "ja", "xx" };
    for (const char* code : codes)
    {
        translator.SetLanguage(code);
        translator.Translate("Track 12", "mixer");
        translator.Translate("Line\nbreak 3|x", "");
        const String absent(absentText.c_str());
        if (!mayHaveEntry && !(translator.Translate(absent, "") == absent))
            std::abort();
    }
    return 0;
}
