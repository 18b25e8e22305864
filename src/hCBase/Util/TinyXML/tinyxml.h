#pragma once

#include "Util/TinyXML/tinystr.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

class String;
class hCTiXmlBlock;
class hCTiXmlDocument;
class hCTiXmlElement;
class hCTiXmlParser;

// A small, permissive XML document model: no validation, no namespaces, no DTD. Parsing and printing
// work on zero-terminated text; every parse step stops at the terminating zero.
//
// A document parses a copy of its text in place: names and values are views of that copy, and the
// nodes and attributes come from the document's block, all given back together with the document.
class hCTiXmlBase
{
public:
  enum ErrorId
  {
    TIXML_NO_ERROR = 0,
    TIXML_ERROR,
    TIXML_ERROR_OPENING_FILE,
    TIXML_ERROR_OUT_OF_MEMORY,
    TIXML_ERROR_PARSING_ELEMENT,
    TIXML_ERROR_FAILED_TO_READ_ELEMENT_NAME,
    TIXML_ERROR_READING_ELEMENT_VALUE,
    TIXML_ERROR_READING_ATTRIBUTES,
    TIXML_ERROR_PARSING_EMPTY,
    TIXML_ERROR_READING_END_TAG,
    TIXML_ERROR_PARSING_UNKNOWN,
    TIXML_ERROR_PARSING_COMMENT,
    TIXML_ERROR_PARSING_DECLARATION,
    TIXML_ERROR_DOCUMENT_EMPTY,
    TIXML_ERROR_STRING_COUNT
  };

  // Elements nested deeper than this are refused as a parse error instead of exhausting the stack.
  static constexpr int kMaxNestingDepth = 1000;

  hCTiXmlBase() = default;
  hCTiXmlBase(const hCTiXmlBase&) = delete;
  hCTiXmlBase& operator=(const hCTiXmlBase&) = delete;
  virtual ~hCTiXmlBase() = default;

  // Nodes and attributes come from the heap, or from the block of the document that parsed them;
  // delete suits both, and gives back to the heap only what came from it.
  static void* operator new(size_t size);
  static void* operator new(size_t size, hCTiXmlBlock& block);
  static void operator delete(void* object, size_t size);
  static void operator delete(void* object, hCTiXmlBlock& block);

  virtual void Print(FILE* file, int depth) const = 0;
  // Appends the compact form (no indentation, no line feeds).
  virtual void StreamOut(hCTiXmlString* out) const = 0;
  // Parses from p and answers the position after what was read, or null on failure.
  virtual const char* Parse(const char* p) = 0;

  static const char* ErrorText(int id);

  static bool IsWhiteSpace(char c);
  // Null for a null or empty text; else the first byte that is not white space (possibly the end).
  static const char* SkipWhiteSpace(const char* p);
  static bool StringEqual(const char* p, const char* tag, bool exact);
  // Appends text escaped so that reading it back gives the same bytes.
  static void PutString(const hCTiXmlString& text, hCTiXmlString* out);

protected:
  static void PrintIndent(FILE* file, int depth);
};

class hCTiXmlNode : public hCTiXmlBase
{
  friend class hCTiXmlDocument;
  friend class hCTiXmlElement;
  friend class hCTiXmlParser;

public:
  enum NodeType
  {
    DOCUMENT = 0,
    ELEMENT = 1,
    COMMENT = 2,
    UNKNOWN = 3,
    TEXT = 4,
    DECLARATION = 5
  };

  ~hCTiXmlNode() override;

  virtual int Type() const;
  // A deep copy; null when it cannot be made.
  virtual hCTiXmlNode* Clone() const = 0;

  const char* Value() const { return m_value.c_str(); }
  void SetValue(const char* value) { m_value = value; }

  // Deletes every child.
  void Clear();

  hCTiXmlNode* Parent() { return m_pParent; }
  const hCTiXmlNode* Parent() const { return m_pParent; }

  hCTiXmlNode* FirstChild() { return m_pFirstChild; }
  const hCTiXmlNode* FirstChild() const { return m_pFirstChild; }
  hCTiXmlNode* FirstChild(const char* value);
  const hCTiXmlNode* FirstChild(const char* value) const;
  hCTiXmlNode* LastChild() { return m_pLastChild; }
  const hCTiXmlNode* LastChild() const { return m_pLastChild; }
  hCTiXmlNode* LastChild(const char* value);
  const hCTiXmlNode* LastChild(const char* value) const;

  hCTiXmlNode* NextSibling() { return m_pNext; }
  const hCTiXmlNode* NextSibling() const { return m_pNext; }
  hCTiXmlNode* NextSibling(const char* value);
  const hCTiXmlNode* NextSibling(const char* value) const;
  hCTiXmlNode* PreviousSibling() { return m_pPrev; }
  const hCTiXmlNode* PreviousSibling() const { return m_pPrev; }
  hCTiXmlNode* PreviousSibling(const char* value);
  const hCTiXmlNode* PreviousSibling(const char* value) const;

  // The child after previous (the first child when previous is null), optionally the next one with
  // the given value; null when previous is not a child of this node.
  hCTiXmlNode* IterateChildren(const hCTiXmlNode* previous);
  hCTiXmlNode* IterateChildren(const char* value, const hCTiXmlNode* previous);

  hCTiXmlElement* FirstChildElement();
  const hCTiXmlElement* FirstChildElement() const;
  hCTiXmlElement* FirstChildElement(const char* value);
  const hCTiXmlElement* FirstChildElement(const char* value) const;
  hCTiXmlElement* NextSiblingElement();
  const hCTiXmlElement* NextSiblingElement() const;
  hCTiXmlElement* NextSiblingElement(const char* value);
  const hCTiXmlElement* NextSiblingElement(const char* value) const;

  // Adopts node (no copy) as the last child; answers it, or null for a null node.
  hCTiXmlNode* LinkEndChild(hCTiXmlNode* node);
  // The insertions below link a clone of the given node; null when the clone fails or the reference
  // child is not a child of this node.
  hCTiXmlNode* InsertEndChild(const hCTiXmlNode& addThis);
  hCTiXmlNode* InsertBeforeChild(hCTiXmlNode* beforeThis, const hCTiXmlNode& addThis);
  hCTiXmlNode* InsertAfterChild(hCTiXmlNode* afterThis, const hCTiXmlNode& addThis);
  // The old child is deleted.
  hCTiXmlNode* ReplaceChild(hCTiXmlNode* replaceThis, const hCTiXmlNode& withThis);
  // Unlinks and deletes the child; false when it is not a child of this node.
  bool RemoveChild(hCTiXmlNode* removeThis);

  // The nearest document among this node and its ancestors, or null.
  hCTiXmlDocument* GetDocument();
  const hCTiXmlDocument* GetDocument() const;

protected:
  explicit hCTiXmlNode(int type) : m_iType(type) {}

  // Copies the value and clones every child into target.
  void CopyTo(hCTiXmlNode* target) const;
  void SetDocumentError(int id);

  hCTiXmlNode* m_pParent = nullptr;
  int m_iType;
  hCTiXmlNode* m_pFirstChild = nullptr;
  hCTiXmlNode* m_pLastChild = nullptr;
  hCTiXmlString m_value;
  hCTiXmlNode* m_pPrev = nullptr;
  hCTiXmlNode* m_pNext = nullptr;

private:
  void LinkBefore(hCTiXmlNode* node, hCTiXmlNode* next);
  void Unlink(hCTiXmlNode* child);
};

// Appends the node's compact form to out.
hCTiXmlString& operator<<(hCTiXmlString& out, const hCTiXmlNode& node);

class hCTiXmlAttribute : public hCTiXmlBase
{
  friend class hCTiXmlAttributeSet;
  friend class hCTiXmlParser;

public:
  hCTiXmlAttribute() = default;
  hCTiXmlAttribute(const char* name, const char* value) : m_name(name), m_value(value) {}

  const char* Name() const { return m_name.c_str(); }
  const char* Value() const { return m_value.c_str(); }
  const hCTiXmlString& NameString() const { return m_name; }
  const hCTiXmlString& ValueString() const { return m_value; }
  void SetName(const char* name) { m_name = name; }
  void SetValue(const char* value) { m_value = value; }

  int IntValue() const;
  // Read with '.' as the decimal point, whatever the user's locale.
  double DoubleValue() const;
  void SetIntValue(int value);
  void SetDoubleValue(double value);

  // Null at the end of the element's attributes.
  hCTiXmlAttribute* Next();
  const hCTiXmlAttribute* Next() const;
  hCTiXmlAttribute* Previous();
  const hCTiXmlAttribute* Previous() const;

  void SetDocument(hCTiXmlDocument* document) { m_pDocument = document; }

  void Print(FILE* file, int depth) const override;
  void StreamOut(hCTiXmlString* out) const override;
  const char* Parse(const char* p) override;

private:
  bool IsSentinel() const { return m_name.empty() && m_value.empty(); }

  hCTiXmlDocument* m_pDocument = nullptr;
  hCTiXmlString m_name;
  hCTiXmlString m_value;
  hCTiXmlAttribute* m_pPrev = nullptr;
  hCTiXmlAttribute* m_pNext = nullptr;
};

// The attributes of one element, in insertion order: a circular list around a sentinel.
class hCTiXmlAttributeSet
{
  friend class hCTiXmlParser;

public:
  hCTiXmlAttributeSet();
  hCTiXmlAttributeSet(const hCTiXmlAttributeSet&) = delete;
  hCTiXmlAttributeSet& operator=(const hCTiXmlAttributeSet&) = delete;
  // Deletes whatever attributes are still in the set.
  ~hCTiXmlAttributeSet();

  // Appends and adopts the attribute; false (nothing changed) when its name is present already.
  bool Add(hCTiXmlAttribute* addMe);
  // Unlinks the attribute without deleting it; false when it is not in this set.
  bool Remove(hCTiXmlAttribute* removeMe);

  hCTiXmlAttribute* First() { return m_sentinel.m_pNext != &m_sentinel ? m_sentinel.m_pNext : nullptr; }
  const hCTiXmlAttribute* First() const { return m_sentinel.m_pNext != &m_sentinel ? m_sentinel.m_pNext : nullptr; }
  hCTiXmlAttribute* Last() { return m_sentinel.m_pPrev != &m_sentinel ? m_sentinel.m_pPrev : nullptr; }
  const hCTiXmlAttribute* Last() const { return m_sentinel.m_pPrev != &m_sentinel ? m_sentinel.m_pPrev : nullptr; }

  // The first attribute of that name; without caseSensitive ASCII letter case is ignored.
  hCTiXmlAttribute* Find(const char* name, bool caseSensitive = true) const;

private:
  hCTiXmlAttribute m_sentinel;
};

class hCTiXmlElement : public hCTiXmlNode
{
  friend class hCTiXmlParser;

public:
  explicit hCTiXmlElement(const char* name);
  ~hCTiXmlElement() override;

  // Replaces the value of the attribute with exactly that name, else appends a new attribute.
  void SetAttribute(const char* name, const char* value);
  void SetAttribute(const char* name, int value);
  // Written with '.' as the decimal point, whatever the user's locale.
  void SetAttribute(const char* name, float value);
  // Formatted like the float form; keeps a call with a double literal from being ambiguous.
  void SetAttribute(const char* name, double value);

  // The attribute's value; an empty String when there is none.
  String GetAttributeString(const char* name, bool caseSensitive) const;
  // The value of the attribute with exactly that name, empty when absent; number receives its
  // integer reading (0 for an empty value).
  std::string Attribute(const char* name, int* number = nullptr) const;
  void RemoveAttribute(const char* name);

  hCTiXmlAttribute* FirstAttribute() { return m_attributes.First(); }
  const hCTiXmlAttribute* FirstAttribute() const { return m_attributes.First(); }
  hCTiXmlAttribute* LastAttribute() { return m_attributes.Last(); }
  const hCTiXmlAttribute* LastAttribute() const { return m_attributes.Last(); }

  hCTiXmlNode* Clone() const override;
  void Print(FILE* file, int depth) const override;
  void StreamOut(hCTiXmlString* out) const override;
  const char* Parse(const char* p) override;

private:
  hCTiXmlElement() : hCTiXmlNode(ELEMENT) {}

  void ClearAttributes();

  hCTiXmlAttributeSet m_attributes;
  int m_iParseDepth = 0;
};

class hCTiXmlComment : public hCTiXmlNode
{
public:
  hCTiXmlComment() : hCTiXmlNode(COMMENT) {}

  hCTiXmlNode* Clone() const override;
  void Print(FILE* file, int depth) const override;
  void StreamOut(hCTiXmlString* out) const override;
  const char* Parse(const char* p) override;
};

class hCTiXmlText : public hCTiXmlNode
{
  friend class hCTiXmlParser;

public:
  explicit hCTiXmlText(const char* value) : hCTiXmlNode(TEXT) { SetValue(value); }

  hCTiXmlNode* Clone() const override;
  void Print(FILE* file, int depth) const override;
  void StreamOut(hCTiXmlString* out) const override;
  const char* Parse(const char* p) override;

private:
  hCTiXmlText() : hCTiXmlNode(TEXT) {}
};

// Markup the model does not interpret ("<!DOCTYPE ...>", "<![CDATA[...]]>", processing
// instructions): the text between '<' and '>' is kept and printed back as it was.
class hCTiXmlUnknown : public hCTiXmlNode
{
public:
  hCTiXmlUnknown() : hCTiXmlNode(UNKNOWN) {}

  hCTiXmlNode* Clone() const override;
  void Print(FILE* file, int depth) const override;
  void StreamOut(hCTiXmlString* out) const override;
  const char* Parse(const char* p) override;
};

class hCTiXmlDeclaration : public hCTiXmlNode
{
  friend class hCTiXmlParser;

public:
  hCTiXmlDeclaration() : hCTiXmlNode(DECLARATION) {}
  hCTiXmlDeclaration(const char* version, const char* encoding, const char* standalone);

  const char* Version() const { return m_version.c_str(); }
  const char* Encoding() const { return m_encoding.c_str(); }
  const char* Standalone() const { return m_standalone.c_str(); }

  hCTiXmlNode* Clone() const override;
  void Print(FILE* file, int depth) const override;
  void StreamOut(hCTiXmlString* out) const override;
  const char* Parse(const char* p) override;

private:
  void AppendFields(hCTiXmlString* out) const;

  hCTiXmlString m_version;
  hCTiXmlString m_encoding;
  hCTiXmlString m_standalone;
};

class hCTiXmlDocument : public hCTiXmlNode
{
public:
  hCTiXmlDocument();
  explicit hCTiXmlDocument(const char* name);
  ~hCTiXmlDocument() override;

  // The no-argument forms use the document's value as the file name.
  bool LoadFile();
  bool SaveFile() const;
  // True when the file was read and parsed without error. A file of zero bytes answers false and
  // sets no error; one that cannot be opened sets error 2, and so does a name that holds no regular
  // file or a file over 16 MiB, which are never read (files open through Util::NamedFile).
  bool LoadFile(const char* fileName);
  // False when the file cannot be opened, written or closed; an existing name that holds no regular
  // file is never opened.
  bool SaveFile(const char* fileName) const;
  // Replaces the content with the text (up to length bytes, ending early at a zero byte).
  bool LoadBuffer(uint32_t length, const char* text);

  // Every load and parse starts with the error cleared.
  const char* Parse(const char* p) override;

  bool Error() const { return m_bError; }
  int ErrorId() const { return m_iErrorId; }
  // The text of ErrorId in the error table ("No error" while there is none).
  const char* ErrorDesc() const { return m_errorDesc.c_str(); }
  void SetError(int id);
  void ClearError();

  hCTiXmlNode* Clone() const override;
  void Print(FILE* file, int depth) const override;
  void StreamOut(hCTiXmlString* out) const override;

private:
  // The block that the text and the nodes of the next parse go to; a document without nodes starts
  // a new one, giving back what earlier parses took.
  hCTiXmlBlock& BlockForParse();
  // Parses a copy, in the block, of the bytes up to length or the first zero byte; answers the
  // position in the copy where parsing stopped, or null.
  char* ParseCopy(const char* bytes, size_t length, char** copy = nullptr);

  bool m_bError = false;
  int m_iErrorId = TIXML_NO_ERROR;
  hCTiXmlString m_errorDesc;
  std::unique_ptr<hCTiXmlBlock> m_pBlock;
};
