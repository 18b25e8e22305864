#pragma once

#include "Platform/UrlConnection.h"
#include "Util/String.h"

#include <cstddef>
#include <map>
#include <utility>
#include <vector>

// Builds the one request that carries a crash report: a POST whose body is a multipart/form-data
// document with a part per form field and a part per attached file. It only builds; the uploader
// sends the request.
class HTTPMultipartUpload
{
public:
  using Bytes = std::vector<unsigned char>;
  // Form fields by name, in the order they go out.
  using Fields = std::vector<std::pair<String, String>>;

  struct File
  {
    bool m_bIsPath = false;
    Bytes m_data;
    String m_path;
  };

  explicit HTTPMultipartUpload(const String& url);

  // The fields keep the given order; a later field of the same name gives its value to the earlier
  // one, which keeps its place.
  void SetParameters(const Fields& parameters);
  const Fields& GetParameters() const { return m_parameters; }

  // A second file under the same name replaces the first.
  void AddFileContents(const Bytes& data, const String& name);
  // The file is read only when the request is built.
  void AddFileAtPath(const String& path, const String& name);

  const std::map<String, File>& GetFiles() const { return m_files; }
  const String& GetURL() const { return m_url; }
  const String& GetBoundary() const { return m_boundary; }

  // The request's idle time-out; 10 seconds unless set.
  void SetTimeoutSeconds(int seconds) { m_iTimeoutSeconds = seconds; }

  // 27 hyphens and 16 upper-case hexadecimal digits from the system's random source.
  static String MultipartBoundary();
  Bytes FormDataForKey(const String& key, const String& value) const;
  Bytes FormDataForFileContents(const Bytes& data, const String& name) const;
  Bytes FormDataForFile(const String& path, const String& name) const;

  // The finished request. Should any name, value or file contain the boundary, a new boundary is
  // chosen first, so no part can end the document early.
  Platform::UrlRequest Request();

  // The legacy URL escaping of field names: ASCII letters, digits and the URL's marks and reserved
  // characters -_.!~*'();/?:@&=+$, stay; every other byte (UTF-8), '#' and '%' among them, becomes
  // "%" and two upper-case hexadecimal digits.
  static String EscapeName(const String& name);

private:
  // Each file's name and contents, in the order of m_files.
  using FileContents = std::vector<std::pair<const String*, const Bytes*>>;

  static Bytes ReadFile(const String& path);
  bool ContentHoldsBoundary(const FileContents& files) const;
  size_t FieldPartLength(const String& key, const String& value) const;
  void AppendFieldPart(Bytes& out, const String& key, const String& value) const;
  size_t FilePartLength(const Bytes& data, const String& name) const;
  void AppendFilePart(Bytes& out, const Bytes& data, const String& name) const;

  String m_url;
  Fields m_parameters;
  std::map<String, File> m_files;
  String m_boundary;
  int m_iTimeoutSeconds = 10;
};
