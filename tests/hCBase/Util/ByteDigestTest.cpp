#include "Util/ByteDigest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>

// The digests of the standard's own examples, whole and in pieces of every size: the pieces a read
// brings may split the bytes anywhere.
TEST(ByteDigestTest, PiecesOfAnySizeGiveTheDigestOfTheWhole)
{
  struct Case
  {
    std::string bytes;
    const char* digest;
  };
  const Case cases[] = {
    {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
     "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const Case& c : cases)
  {
    for (const size_t piece : {size_t(1), size_t(7), size_t(64), size_t(65536), c.bytes.size() + 1})
    {
      if (c.bytes.size() > 100000 && piece < 64)
        continue;
      SCOPED_TRACE(std::to_string(c.bytes.size()) + " bytes in pieces of " + std::to_string(piece));
      Util::ByteDigest digest;
      for (size_t at = 0; at < c.bytes.size(); at += piece)
        digest.Add(c.bytes.data() + at, std::min(piece, c.bytes.size() - at));
      EXPECT_EQ(c.digest, digest.Text());
      EXPECT_EQ(c.bytes.size(), digest.GetCount());
      // Reading the digest ends nothing: more bytes still count.
      digest.Add("x", 1);
      EXPECT_NE(c.digest, digest.Text());
    }
  }
}

// Started again, or moved from, a digest is that of no bytes.
TEST(ByteDigestTest, ResetAndMovedFromDigestsHoldNothing)
{
  const char* const empty = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
  Util::ByteDigest digest;
  digest.Add("abc", 3);
  Util::ByteDigest moved(std::move(digest));
  EXPECT_EQ("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad", moved.Text());
  EXPECT_EQ(empty, digest.Text());
  EXPECT_EQ(0u, digest.GetCount());
  digest.Add("abc", 3);
  EXPECT_EQ(moved.Text(), digest.Text());
  moved.Reset();
  EXPECT_EQ(empty, moved.Text());
  EXPECT_EQ(0u, moved.GetCount());
}
