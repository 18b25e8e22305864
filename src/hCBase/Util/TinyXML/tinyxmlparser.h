#pragma once

#include "Util/TinyXML/tinyxml.h"

class hCTiXmlBlock;

// Parses a text in place. Names and values become views of the text, each ended by a zero written
// just behind it, which may be the byte that follows (a '>' after a name, the '<' after a text). So
// a position handed from step to step comes with the byte that was there (`c`), or is known to have
// held a '<'. Every rule of the model's parse is kept exactly, errors included.
class hCTiXmlParser
{
public:
  // What each byte is to the parser, looked up once per byte in the loops that run over most of a
  // text.
  enum ByteClass : unsigned char
  {
    kWhiteSpace = 1,
    kNameStart = 2,
    kNameChar = 4,
  };

  static bool Is(char c, unsigned char what) { return (kBytes.of[static_cast<unsigned char>(c)] & what) != 0; }
  static char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

  // Errors go to document (none when null); nodes come from block (the heap when null).
  hCTiXmlParser(hCTiXmlDocument* document, hCTiXmlBlock* block) : m_pDocument(document), m_pBlock(block) {}

  char* ParseDocument(hCTiXmlDocument* document, char* p);
  // p is at the '<' that starts the element, whose byte is not read again.
  char* ParseElement(hCTiXmlElement* element, char* p, int depth);
  // p is after "<!--".
  char* ParseComment(hCTiXmlComment* comment, char* p);
  // p is after '<'.
  char* ParseUnknown(hCTiXmlUnknown* unknown, char* p);
  // p is after "<?xml".
  char* ParseDeclaration(hCTiXmlDeclaration* declaration, char* p);
  // Answers the position of the '<' that ends the text, where the text's terminating zero may now be.
  char* ParseText(hCTiXmlText* text, char* p);
  // Answers the position after the attribute, and in next the byte there before the value's
  // terminating zero may have replaced it.
  char* ParseAttribute(hCTiXmlAttribute* attribute, char* p, char& next);

  // Gives every name and value below node, node's own included, a buffer of its own, so that the
  // text they were parsed from can go.
  static void Own(hCTiXmlNode* node);

private:
  template <class T>
  T* Make()
  {
    return m_pBlock != nullptr ? new (*m_pBlock) T() : new T();
  }

  static void Link(hCTiXmlNode* parent, hCTiXmlNode* node);
  // The node that the markup at the '<' at p starts, with parent as its parent.
  hCTiXmlNode* Identify(hCTiXmlNode* parent, const char* p);
  char* ParseChild(hCTiXmlNode* node, char* p, int depth);
  // Reads the content after a start tag; answers the position of the '<' of the end tag, or null.
  char* ReadContent(hCTiXmlElement* element, char* p, int depth);
  static bool IsEndTag(const char* p, const hCTiXmlString& name);
  // Makes name a view of the name at p (still to be terminated) and answers its end; null, with
  // name absent, when p starts none.
  static char* ReadName(char* p, hCTiXmlString* name);
  void Store(hCTiXmlElement* element, hCTiXmlAttribute& parsed);
  // Collects text up to the quote (or the end of a comment), decoding references in place. Answers
  // the position after the end, or null when the text ends first.
  static char* ReadQuoted(char* p, char quote, hCTiXmlString* value);
  static char* ReadComment(char* p, hCTiXmlString* value);
  void Fail(int id);

  struct ByteClasses
  {
    unsigned char of[256] = {};

    constexpr ByteClasses()
    {
      for (int c : {' ', '\t', '\n', '\v', '\f', '\r'})
        of[c] |= kWhiteSpace;
      for (int c = 'a'; c <= 'z'; ++c)
        of[c] |= kNameStart | kNameChar;
      for (int c = 'A'; c <= 'Z'; ++c)
        of[c] |= kNameStart | kNameChar;
      of[static_cast<unsigned char>('_')] |= kNameStart | kNameChar;
      for (int c = '0'; c <= '9'; ++c)
        of[c] |= kNameChar;
      of[static_cast<unsigned char>('-')] |= kNameChar;
      of[static_cast<unsigned char>(':')] |= kNameChar;
    }
  };
  static const ByteClasses kBytes;

  hCTiXmlDocument* m_pDocument;
  hCTiXmlBlock* m_pBlock;
};
