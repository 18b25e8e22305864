#include "CrashReporter/HTTPMultipartUpload.h"

#include "TestEnvironment.h"
#include "TextHelpers.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace {

using hc::test::CountOf;
using Bytes = HTTPMultipartUpload::Bytes;

std::string Text(const Bytes& bytes)
{
  return std::string(bytes.begin(), bytes.end());
}

Bytes ToBytes(const std::string& text)
{
  return Bytes(text.begin(), text.end());
}

std::string Boundary(const HTTPMultipartUpload& upload)
{
  return upload.GetBoundary().c_str();
}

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
  ASSERT_EQ(43u, boundary.size());
  EXPECT_EQ(std::string(27, '-'), boundary.substr(0, 27));
  for (char c : boundary.substr(27))
    EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(c)) || (c >= 'A' && c <= 'F')) << boundary;
  EXPECT_NE(Boundary(HTTPMultipartUpload("http://a/")), Boundary(HTTPMultipartUpload("http://a/")));
}

TEST(HTTPMultipartUploadTest, FieldPartLayout)
{
  HTTPMultipartUpload upload("http://a/");
  const std::string b = Boundary(upload);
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

TEST(HTTPMultipartUploadTest, NamesAreEscapedSoNoQuoteOrLineBreakStaysInTheHeader)
{
  struct Case
  {
    const char* m_name;
    const char* m_escaped;
  } const cases[] = {
    {"upload_file_minidump", "upload_file_minidump"},
    {"a b", "a%20b"},
    {"q\"x", "q%22x"},
    {"line\r\nbreak", "line%0D%0Abreak"},
    {"100%", "100%25"},
    {"\xC3\xA9", "%C3%A9"},
    {"a/b?c=d&e", "a/b?c=d&e"},
    {"-_.!~*'();:@+$,", "-_.!~*'();:@+$,"},
    {"page#part", "page%23part"},
    {"<[{|}]>^`\\", "%3C%5B%7B%7C%7D%5D%3E%5E%60%5C"},
  };
  for (const Case& test : cases)
    EXPECT_STREQ(test.m_escaped, HTTPMultipartUpload::EscapeName(test.m_name).c_str()) << test.m_name;
}

TEST(HTTPMultipartUploadTest, FilePartIsAlwaysMinidumpAndClosesTheDocument)
{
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
  ASSERT_EQ(3u, upload.GetParameters().size());
  EXPECT_STREQ("Zeta", upload.GetParameters()[0].first.c_str());
}

TEST(HTTPMultipartUploadTest, WithoutFileTheDocumentHasNoClosingDelimiter)
{
  HTTPMultipartUpload upload("http://a/");
  upload.SetParameters({{"A", "1"}, {"B", "2"}});
  const std::string body = Text(upload.Request().m_body);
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
  EXPECT_EQ(1u, CountOf(body, Boundary(upload) + "--\r\n"));
}

TEST(HTTPMultipartUploadTest, FileAtPathIsReadWhenTheRequestIsBuilt)
{
  const std::string path = hc::test::TempDir() + "/dump.dmp";
  HTTPMultipartUpload upload("http://a/");
  upload.AddFileAtPath(path.c_str(), "upload_file_minidump");
  hc::test::WriteFileBytes(path, "later");
  EXPECT_NE(std::string::npos, Text(upload.Request().m_body).find("\r\n\r\nlater\r\n"));
}

// The boundary must not occur inside a part, or the server would end the part there.
TEST(HTTPMultipartUploadTest, BoundaryFoundInsideContentIsChosenAgain)
{
  struct Case
  {
    const char* m_name;
    bool m_bInFile;
    bool m_bInValue;
  } const cases[] = {{"InFile", true, false}, {"InValue", false, true}};
  for (const Case& test : cases)
  {
    HTTPMultipartUpload upload("http://a/");
    const std::string first = Boundary(upload);
    const std::string trap = "x\r\n--" + first + "--\r\ny";
    upload.SetParameters({{"Comments", test.m_bInValue ? trap.c_str() : "plain"}});
    upload.AddFileContents(ToBytes(test.m_bInFile ? trap : "MDMP"), "upload_file_minidump");
    const Platform::UrlRequest request = upload.Request();
    const std::string chosen = Boundary(upload);
    EXPECT_NE(first, chosen) << test.m_name;
    EXPECT_EQ("multipart/form-data; boundary=" + chosen, HeaderValue(request, "Content-type"));
    const std::string body = Text(request.m_body);
    EXPECT_EQ(1u, CountOf(body, "--" + chosen + "--\r\n")) << test.m_name;
    EXPECT_NE(std::string::npos, body.find(trap)) << test.m_name;
  }
}

} // namespace
