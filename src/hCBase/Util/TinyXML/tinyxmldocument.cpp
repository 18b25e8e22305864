#include "Util/TinyXML/tinyxml.h"

#include "Util/String.h"
#include "Util/TinyXML/tinyxmlblock.h"

#include <cstdio>
#include <memory>
#include <string>
#include <sys/stat.h>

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

  FILE* file = std::fopen(name.c_str(), "r");
  if (file == nullptr)
  {
    SetError(TIXML_ERROR_OPENING_FILE);
    return false;
  }
  // Only regular files have a size to trust; a folder opens, but reading it fails.
  struct stat info;
  if (::fstat(::fileno(file), &info) != 0 || !S_ISREG(info.st_mode))
  {
    std::fclose(file);
    SetError(TIXML_ERROR_OPENING_FILE);
    return false;
  }
  long size = -1;
  if (std::fseek(file, 0, SEEK_END) == 0)
    size = std::ftell(file);
  std::rewind(file);
  if (size == 0)
  {
    std::fclose(file);
    return false;
  }

  std::string text;
  if (size > 0)
    text.reserve(static_cast<size_t>(size));
  char piece[16384];
  size_t count;
  while ((count = std::fread(piece, 1, sizeof piece, file)) > 0)
    text.append(piece, count);
  const bool readFailed = std::ferror(file) != 0;
  std::fclose(file);
  if (readFailed)
  {
    SetError(TIXML_ERROR_OPENING_FILE);
    return false;
  }
  ParseCopy(text.data(), text.size());
  return !Error();
}

bool hCTiXmlDocument::SaveFile(const char* fileName) const
{
  if (fileName == nullptr)
    return false;
  const String name(fileName);
  FILE* file = std::fopen(name.c_str(), "w");
  if (file == nullptr)
    return false;
  Print(file, 0);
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
    child->StreamOut(out);
    if (child->Type() == ELEMENT)
      break;
  }
}
