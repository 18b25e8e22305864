/*
 * Loads, saves, copies and prints whole documents and keeps their error state. A load clears the
 * error and the old children, then hands the bytes to ParseCopy and judges the outcome by Error(),
 * not by the returned position. Saving prints the children one after another into a stream; being
 * const, it reports failure only through its result and leaves the error state alone.
 */
#include "Util/TinyXML/tinyxml.h"

#include "Util/NamedFile.h"
#include "Util/String.h"
#include "Util/TinyXML/tinyxmlblock.h"

#include <cstdio>
#include <memory>
#include <string>

namespace {

// The largest document LoadFile reads: the tree it builds costs several times the text.
const unsigned long long kMostDocumentBytes = 16ull * 1024 * 1024;

} // namespace

// ---- hCTiXmlDocument ----------------------------------------------------------------------------

hCTiXmlDocument::hCTiXmlDocument() : hCTiXmlNode(DOCUMENT)
{
  ClearError();
}

hCTiXmlDocument::hCTiXmlDocument(const char* name) : hCTiXmlNode(DOCUMENT)
{
  SetValue(name);
  ClearError();
}

// The nodes go before the block that may hold them.
hCTiXmlDocument::~hCTiXmlDocument()
{
  Clear();
}

void hCTiXmlDocument::SetError(int id)
{
  m_bError = true;
  m_iErrorId = id;
  m_errorDesc = ErrorText(id);
}

void hCTiXmlDocument::ClearError()
{
  m_bError = false;
  m_iErrorId = TIXML_NO_ERROR;
  m_errorDesc = ErrorText(TIXML_NO_ERROR);
}

bool hCTiXmlDocument::LoadFile()
{
  // The name is copied out because the overload assigns m_value, the very string it would
  // otherwise be reading from.
  const std::unique_ptr<char[]> name = m_value.CopyToBuffer();
  return LoadFile(name.get());
}

bool hCTiXmlDocument::SaveFile() const
{
  const std::unique_ptr<char[]> name = m_value.CopyToBuffer();
  return SaveFile(name.get());
}

bool hCTiXmlDocument::LoadFile(const char* fileName)
{
  ClearError();
  if (fileName == nullptr)
  {
    SetError(TIXML_ERROR_OPENING_FILE);
    return false;
  }
  const String name(fileName);
  Clear();
  m_value = fileName;

  std::string text;
  if (Util::NamedFile::ReadWhole(name, kMostDocumentBytes, text) != Util::NamedFile::State::Open)
  {
    SetError(TIXML_ERROR_OPENING_FILE);
    return false;
  }
  if (text.empty())
    return false;
  // The position is ignored: it is null even for a good text that ends right after its last node,
  // such as "<a/>".
  ParseCopy(text.data(), text.size());
  return !Error();
}

bool hCTiXmlDocument::SaveFile(const char* fileName) const
{
  if (fileName == nullptr)
    return false;
  const String name(fileName);
  FILE* file = Util::NamedFile::OpenToWrite(name, Util::NamedFile::Writing::Replace).ReleaseStream("w");
  if (file == nullptr)
    return false;
  Print(file, 0);
  // Checked before closing, as the stream is gone afterwards; fclose is checked too, since
  // buffered bytes may fail only when they are flushed there.
  bool ok = std::ferror(file) == 0;
  if (std::fclose(file) != 0)
    ok = false;
  return ok;
}

bool hCTiXmlDocument::LoadBuffer(uint32_t length, const char* text)
{
  ClearError();
  Clear();
  m_value = "";
  // A null text counts as length 0, whatever length says, and so ends in the empty-document error.
  ParseCopy(text, text != nullptr ? length : 0);
  return !Error();
}

hCTiXmlNode* hCTiXmlDocument::Clone() const
{
  hCTiXmlDocument* clone = new hCTiXmlDocument();
  CopyTo(clone);
  clone->m_bError = m_bError;
  clone->m_iErrorId = m_iErrorId;
  clone->m_errorDesc = m_errorDesc;
  return clone;
}

void hCTiXmlDocument::Print(FILE* file, int depth) const
{
  for (const hCTiXmlNode* child = m_pFirstChild; child != nullptr; child = child->m_pNext)
  {
    child->Print(file, 0);
    std::fputc('\n', file);
  }
}

void hCTiXmlDocument::StreamOut(hCTiXmlString* out) const
{
  for (const hCTiXmlNode* child = m_pFirstChild; child != nullptr; child = child->m_pNext)
  {
    // Stops after the first element, so a comment behind the root appears in Print but not here.
    child->StreamOut(out);
    if (child->Type() == ELEMENT)
      break;
  }
}
