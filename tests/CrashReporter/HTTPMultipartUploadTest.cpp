/*
 * Checks the multipart/form-data document that an upload builds for a crash dump: its boundary,
 * the bytes of its parts, the escaping of names, and the finished POST request. Nothing is sent;
 * the tests fill an upload with fields and a file, call Request, and compare the resulting body
 * and headers with text assembled by hand. The expected text depends on the upload's current
 * boundary, which Request may replace, so a test whose content could collide has to read the
 * boundary after that call. One table of names and escapes serves both the direct test of the
 * escaping and the test of a whole request.
 */
#include "CrashReporter/HTTPMultipartUpload.h"

#include "TestEnvironment.h"
#include "TextHelpers.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using hc::test::CountOf;
using Bytes = HTTPMultipartUpload::Bytes;

// Copies by length, not up to a terminator, so a zero byte in a body would still show up in a
// comparison.
std::string Text(const Bytes& bytes)
{
  return std::string(bytes.begin(), bytes.end());
}

Bytes ToBytes(const std::string& text)
{
  return Bytes(text.begin(), text.end());
}

// Returns a copy, so a boundary taken before Request can still be compared with the one in force
// afterwards.
std::string Boundary(const HTTPMultipartUpload& upload)
{
  return upload.GetBoundary().c_str();
}

// The match is exact, including case: "Content-type" is found but "Content-Type" would not be. A
// missing header gives an empty string, which makes the caller's comparison fail instead of
// crashing.
std::string HeaderValue(const Platform::UrlRequest& request, const std::string& name)
{
  for (const auto& header : request.m_headers)
  {
    if (header.first == name)
      return header.second;
  }
  return std::string();
}

TEST(HTTPMultipartUploadTest, BoundaryIsHyphensAndSixteenHexDigits)
{
  const std::string boundary = HTTPMultipartUpload::MultipartBoundary().c_str();
  // 27 hyphens plus 16 digits make 43. Asserting the size first keeps the substr calls below
  // within range.
  ASSERT_EQ(43u, boundary.size());
  EXPECT_EQ(std::string(27, '-'), boundary.substr(0, 27));
  for (char c : boundary.substr(27))
    EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(c)) || (c >= 'A' && c <= 'F')) << boundary;
  // Both uploads have the same URL, so the difference cannot come from the address.
  EXPECT_NE(Boundary(HTTPMultipartUpload("http://a/")), Boundary(HTTPMultipartUpload("http://a/")));
}

TEST(HTTPMultipartUploadTest, FieldPartLayout)
{
  HTTPMultipartUpload upload("http://a/");
  const std::string b = Boundary(upload);
  // Names are escaped but values go out raw: the quotes and the line feed in "Comments" stay as
  // they are. An empty value still leaves three line breaks in a row: the end of the header, the
  // blank line, and the end of the value.
  struct Case
  {
    const char* m_name;
    const char* m_value;
    std::string m_expected;
  } const cases[] = {
    {"Version", "1.0", "--" + b + "\r\nContent-Disposition: form-data; name=\"Version\"\r\n\r\n1.0\r\n"},
    {"Comments", "a \"quoted\"\nline", "--" + b + "\r\nContent-Disposition: form-data; name=\"Comments\"\r\n\r\na \"quoted\"\nline\r\n"},
    {"two words", "", "--" + b + "\r\nContent-Disposition: form-data; name=\"two%20words\"\r\n\r\n\r\n"},
    {"REFCON_ID", "7", "--" + b + "\r\nContent-Disposition: form-data; name=\"REFCON_ID\"\r\n\r\n7\r\n"},
  };
  for (const Case& test : cases)
    EXPECT_EQ(test.m_expected, Text(upload.FormDataForKey(test.m_name, test.m_value)));
}

// Names and what they become in the form. No quote or line break may stay in the part's header; every
// byte that is not ASCII goes out as its own escape, whether or not the bytes make UTF-8. The long rows
// cross the pieces a name is escaped in.
struct EscapedName
{
  // Held as std::string because one row contains a zero byte, which a plain C string would cut
  // short.
  std::string m_name;
  std::string m_escaped;
};

std::vector<EscapedName> EscapedNames()
{
  // The percent sign is itself escaped, so "100%" becomes "100%25" and a literal percent cannot be
  // mistaken for the start of an escape. In the first long row the quote is at index 1023, and the
  // result has 1023 + 3 + 1024 = 2050 characters.
  return {
    {"upload_file_minidump", "upload_file_minidump"},
    {"", ""},
    {"a b", "a%20b"},
    {"q\"x", "q%22x"},
    {"line\r\nbreak", "line%0D%0Abreak"},
    {"back\\slash", "back%5Cslash"},
    {"100%", "100%25"},
    {"\xC3\xA9", "%C3%A9"},
    {"a/b?c=d&e", "a/b?c=d&e"},
    {"-_.!~*'();:@+$,", "-_.!~*'();:@+$,"},
    {"page#part", "page%23part"},
    {"<[{|}]>^`\\", "%3C%5B%7B%7C%7D%5D%3E%5E%60%5C"},
    {std::string("a\0b", 3), "a%00b"},
    {"\x7F\t", "%7F%09"},
    {"\x80", "%80"},              // a continuation byte alone
    {"x\xC3", "x%C3"},            // a sequence cut off at the end
    {"\xC0\xAF", "%C0%AF"},        // an overlong '/'
    {"\xED\xA0\x80", "%ED%A0%80"}, // a surrogate
    {"\xFF\xFE", "%FF%FE"},
    {std::string(1023, 'a') + "\"" + std::string(1024, 'b'), std::string(1023, 'a') + "%22" + std::string(1024, 'b')},
    {std::string(3000, '\n'), [] {
       // Every input byte triples here, so 3000 line feeds must give 9000 characters.
       std::string escaped;
       for (int i = 0; i < 3000; ++i)
         escaped += "%0A";
       return escaped;
     }()},
  };
}

// A String of exactly these bytes, zero bytes included.
String Exactly(const std::string& bytes)
{
  // Relies on MakeWritable giving room for one byte more than its argument: for the three bytes of
  // "a\0b" it is passed 2. Empty input has to skip the call, since 0 - 1 would wrap round to a
  // huge length.
  String text("");
  if (!bytes.empty())
    std::memcpy(text.MakeWritable(uint32_t(bytes.size() - 1)), bytes.data(), bytes.size());
  return text;
}

TEST(HTTPMultipartUploadTest, NamesAreEscapedSoNoQuoteOrLineBreakStaysInTheHeader)
{
  // The failure message shows at most 40 bytes of the name, as some rows are thousands long.
  for (const EscapedName& test : EscapedNames())
    EXPECT_EQ(test.m_escaped, hc::test::Std(HTTPMultipartUpload::EscapeName(Exactly(test.m_name))))
      << test.m_name.substr(0, 40);
}

// Each byte alone: letters, digits and the URL's marks stay, every other byte is "%" and two upper-case
// hexadecimal digits.
TEST(HTTPMultipartUploadTest, EveryByteIsKeptOrEscaped)
{
  const std::string marks = "-_.!~*'();/?:@&=+$,";
  for (int byte = 0; byte < 256; ++byte)
  {
    const char c = char(byte);
    const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      (c != 0 && marks.find(c) != std::string::npos);
    // Room for "%", two digits and the terminator. The digits are printed from the int, not from
    // the char, which may be negative from 128 up and would then print as more than two digits.
    // Byte 10 gives "%0A".
    char escaped[4];
    std::snprintf(escaped, sizeof(escaped), "%%%02X", byte);
    EXPECT_EQ(kept ? std::string(1, c) : std::string(escaped),
              hc::test::Std(HTTPMultipartUpload::EscapeName(Exactly(std::string(1, c)))))
      << byte;
  }
}

// The request writes every field's and file's name as EscapeName gives it.
TEST(HTTPMultipartUploadTest, RequestEscapesEveryName)
{
  HTTPMultipartUpload upload("http://a/");
  const std::vector<EscapedName> names = EscapedNames();
  HTTPMultipartUpload::Fields fields;
  // The row's index is the field's value, so a part that is lost or out of place shows in the
  // comparison. The names in the table must stay distinct, because fields with the same name are
  // merged into one.
  for (size_t i = 0; i < names.size(); ++i)
    fields.emplace_back(Exactly(names[i].m_name), String::FromNumber(int(i)));
  upload.SetParameters(fields);
  upload.AddFileContents(ToBytes("MDMP"), "dump \"\xC3\xA9\"");
  const Platform::UrlRequest request = upload.Request();
  const std::string b = Boundary(upload);
  std::string expected;
  for (size_t i = 0; i < names.size(); ++i)
  {
    expected += "--" + b + "\r\nContent-Disposition: form-data; name=\"" + names[i].m_escaped + "\"\r\n\r\n" +
                std::to_string(i) + "\r\n";
  }
  // The file follows all the fields. Its given name goes into "name", while "filename" stays
  // "minidump.dmp".
  expected += "--" + b + "\r\nContent-Disposition: form-data; name=\"dump%20%22%C3%A9%22\"; "
              "filename=\"minidump.dmp\"\r\nContent-Type: application/octet-stream\r\n\r\nMDMP\r\n--" + b + "--\r\n";
  EXPECT_EQ(expected, Text(request.m_body));
}

TEST(HTTPMultipartUploadTest, FilePartIsAlwaysMinidumpAndClosesTheDocument)
{
  // The closing delimiter is written by the file part itself, which is why it appears here without
  // a call to Request.
  HTTPMultipartUpload upload("http://a/");
  const std::string b = Boundary(upload);
  EXPECT_EQ("--" + b + "\r\nContent-Disposition: form-data; name=\"upload_file_minidump\"; filename=\"minidump.dmp\"\r\n"
                       "Content-Type: application/octet-stream\r\n\r\nMDMP\r\n--" + b + "--\r\n",
            Text(upload.FormDataForFileContents(ToBytes("MDMP"), "upload_file_minidump")));
}

TEST(HTTPMultipartUploadTest, RequestIsAPostWithTheDocument)
{
  HTTPMultipartUpload upload("http://127.0.0.1:1/submit");
  upload.SetParameters({{"Version", "1.0"}});
  upload.AddFileContents(ToBytes("MDMP"), "upload_file_minidump");
  const Platform::UrlRequest request = upload.Request();
  const std::string b = Boundary(upload);
  EXPECT_EQ("http://127.0.0.1:1/submit", request.m_url);
  EXPECT_EQ("POST", request.m_method);
  EXPECT_EQ(10, request.m_iTimeoutSeconds);
  // The header carries the bare boundary; in the body each delimiter puts two more hyphens in
  // front of it.
  EXPECT_EQ("multipart/form-data; boundary=" + b, HeaderValue(request, "Content-type"));
  EXPECT_EQ("--" + b + "\r\nContent-Disposition: form-data; name=\"Version\"\r\n\r\n1.0\r\n"
            "--" + b + "\r\nContent-Disposition: form-data; name=\"upload_file_minidump\"; filename=\"minidump.dmp\"\r\n"
            "Content-Type: application/octet-stream\r\n\r\nMDMP\r\n--" + b + "--\r\n",
            Text(request.m_body));
}

// The parts go out in the order of the fields; a repeated name keeps the first place and the last value.
TEST(HTTPMultipartUploadTest, FieldsKeepTheirOrder)
{
  HTTPMultipartUpload upload("http://a/");
  upload.SetParameters({{"Zeta", "1"}, {"Alpha", "2"}, {"Mid", "3"}, {"Zeta", "4"}});
  const std::string b = Boundary(upload);
  const auto part = [&b](const std::string& name, const std::string& value) {
    return "--" + b + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value + "\r\n";
  };
  EXPECT_EQ(part("Zeta", "4") + part("Alpha", "2") + part("Mid", "3"), Text(upload.Request().m_body));
  // The repeated name is merged in the stored list too, not just in the body: four pairs went in
  // and three remain. The assert guards the index on the next line.
  ASSERT_EQ(3u, upload.GetParameters().size());
  EXPECT_STREQ("Zeta", upload.GetParameters()[0].first.c_str());
}

TEST(HTTPMultipartUploadTest, WithoutFileTheDocumentHasNoClosingDelimiter)
{
  HTTPMultipartUpload upload("http://a/");
  upload.SetParameters({{"A", "1"}, {"B", "2"}});
  const std::string body = Text(upload.Request().m_body);
  // With no file part nothing writes the closing delimiter, so the body ends right after the last
  // field's value.
  EXPECT_EQ(0u, CountOf(body, Boundary(upload) + "--"));
  EXPECT_EQ(2u, CountOf(body, "--" + Boundary(upload) + "\r\n"));
  EXPECT_EQ("2\r\n", body.substr(body.size() - 3));
}

TEST(HTTPMultipartUploadTest, SecondFileOfTheSameNameReplacesTheFirst)
{
  HTTPMultipartUpload upload("http://a/");
  upload.AddFileContents(ToBytes("first"), "f");
  upload.AddFileContents(ToBytes("second"), "f");
  EXPECT_EQ(1u, upload.GetFiles().size());
  const std::string body = Text(upload.Request().m_body);
  EXPECT_EQ(std::string::npos, body.find("first"));
  EXPECT_NE(std::string::npos, body.find("second"));
  // The replaced file must not leave its own closing delimiter behind, or the document would end
  // twice.
  EXPECT_EQ(1u, CountOf(body, Boundary(upload) + "--\r\n"));
}

TEST(HTTPMultipartUploadTest, FileAtPathIsReadWhenTheRequestIsBuilt)
{
  const std::string path = hc::test::TempDir() + "/dump.dmp";
  HTTPMultipartUpload upload("http://a/");
  // The path is added before the test writes "later" to it, so the body can hold that text only if
  // the file is read in Request.
  upload.AddFileAtPath(path.c_str(), "upload_file_minidump");
  hc::test::WriteFileBytes(path, "later");
  EXPECT_NE(std::string::npos, Text(upload.Request().m_body).find("\r\n\r\nlater\r\n"));
}

// The boundary must not occur inside a part, or the server would end the part there: not in a value, a
// file's contents, nor in a field's or a file's name (whose escaping keeps hyphens and digits).
TEST(HTTPMultipartUploadTest, BoundaryFoundInsideContentIsChosenAgain)
{
  enum class Place
  {
    File,
    Value,
    FieldName,
    FileName
  };
  struct Case
  {
    // Labels the row in failure messages; the name sent in the form is chosen below.
    const char* m_name;
    Place m_place;
  } const cases[] = {{"InFile", Place::File},
                     {"InValue", Place::Value},
                     {"InFieldName", Place::FieldName},
                     {"InFileName", Place::FileName}};
  for (const Case& test : cases)
  {
    HTTPMultipartUpload upload("http://a/");
    const std::string first = Boundary(upload);
    // A complete closing delimiter on a line of its own, built from the boundary the upload holds
    // at this point. Each row puts it in one of the four places and leaves the others harmless.
    const std::string trap = "x\r\n--" + first + "--\r\ny";
    const String trapText = trap.c_str();
    upload.SetParameters({{test.m_place == Place::FieldName ? trapText : String("Comments"),
                           test.m_place == Place::Value ? trapText : String("plain")}});
    upload.AddFileContents(ToBytes(test.m_place == Place::File ? trap : "MDMP"),
                           test.m_place == Place::FileName ? trapText : String("upload_file_minidump"));
    const Platform::UrlRequest request = upload.Request();
    // Has to be read after Request, which is where the new boundary is chosen.
    const std::string chosen = Boundary(upload);
    EXPECT_NE(first, chosen) << test.m_name;
    EXPECT_EQ("multipart/form-data; boundary=" + chosen, HeaderValue(request, "Content-type"));
    const std::string body = Text(request.m_body);
    EXPECT_EQ(1u, CountOf(body, "--" + chosen + "--\r\n")) << test.m_name;
    // The old delimiter is still there once, as content: the clash is solved by changing the
    // boundary, not the data. In a name the line breaks around it become "%0D%0A", but the
    // delimiter's own characters are kept, so the count is one there too.
    EXPECT_EQ(1u, CountOf(body, "--" + first + "--")) << test.m_name;
  }
}

} // namespace
