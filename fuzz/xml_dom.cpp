// The document model on arbitrary bytes: parse, write the tree out compactly and read that again.
// A document that parsed without error must come back without error.
#include "Util/TinyXML/tinyxml.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size > 0xFFFFFFFFu)
    return 0;
  hCTiXmlDocument document;
  const bool parsed = document.LoadBuffer(static_cast<uint32_t>(size), reinterpret_cast<const char*>(data));

  hCTiXmlString text;
  text << document;
  hCTiXmlDocument again;
  again.Parse(text.c_str());
  if (parsed && !text.empty() && again.Error())
    __builtin_trap();

  hCTiXmlDocument copy;
  copy.InsertEndChild(document);
  return 0;
}
