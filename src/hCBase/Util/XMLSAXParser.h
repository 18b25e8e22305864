#pragma once

#include "Util/Noncopyable.h"
#include "Util/String.h"

#include <string>
#include <vector>

struct _xmlTextReader;

namespace Util {

class FilePath;

// The attributes of the element being reported. Valid only during the StartElement call that
// receives it.
class XMLSAXAttributes
{
public:
  explicit XMLSAXAttributes(_xmlTextReader* reader) : m_pReader(reader) {}

  bool HasAttribute(const char* name) const;
  // The value, or a null String when the element has no such attribute.
  String GetAttribute(const char* name) const;
  // The value of the attribute at a zero-based index in document order; null past the end.
  String GetAttribute(int index) const;
  // Counts namespace declarations as well.
  int GetAttributeCount() const;
  // Names (with their prefix) of the element's attributes in document order; namespace declarations
  // are not among them.
  std::vector<String> GetAttributeNames() const;

private:
  _xmlTextReader* m_pReader;
};

// Receives the events of a parse. Names and texts are UTF-8 and valid only during the call. A handler
// may throw to abandon the parse; the exception reaches the caller of the parse operation.
class XMLSAXParserHandler
{
public:
  virtual ~XMLSAXParserHandler() = default;
  virtual void StartElement(const char* name, const XMLSAXAttributes& attributes) {}
  virtual void EndElement(const char* name) {}
  virtual void Characters(const char* text) {}
};

// Reads an XML document node by node and reports elements and text to a handler, without building a
// tree. The reader never touches the network, never loads a DTD or an external entity, and prints
// nothing: a malformed document makes the parse answer false.
class XMLSAXParser : private noncopyable
{
public:
  XMLSAXParser();
  virtual ~XMLSAXParser();

  void SetHandler(XMLSAXParserHandler* handler) { m_pHandler = handler; }
  XMLSAXParserHandler* GetHandler() const { return m_pHandler; }

  // Each parse replaces the reader of the one before. False when the reader cannot be made (nothing
  // is reported), else the result of Run. ParseFile reads the file whole first, through
  // Util::NamedFile and at most 16 MiB: a name that is no regular file, or a larger file, is false.
  bool ParseFile(const FilePath& path);
  bool ParseDocument(const String& text, const String& baseURL);
  bool ParseDocument(const char* text, const char* baseURL);
  bool ParseMemory(const char* buffer, int size, const char* baseURL);

  // Reports the document's nodes: true at its end, false at the first error (the events before it
  // stand) or when there is no reader.
  bool Run();

  // The content of an entity declared in the document being read; null when there is none.
  const char* GetEntityContent(const char* name) const;

protected:
  XMLSAXParserHandler* m_pHandler = nullptr;
  _xmlTextReader* m_pReader = nullptr;
  int m_iOptions;

private:
  bool Start(_xmlTextReader* reader);
  void FreeReader();

  // The bytes of the file ParseFile read, which its reader parses in place.
  std::string m_document;
};

} // namespace Util
