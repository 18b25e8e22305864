#include "Util/ByteStream.h"
#include "Util/Exception.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

// Reading a cache file of arbitrary bytes: each byte picks the next value to extract; every failure
// must be a DataStreamIO and never a read outside the data.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size < 2)
    return 0;
  const uint8_t* ops = data;
  const size_t opCount = size / 4;
  Util::ByteStream stream(static_cast<uint32_t>(size - opCount), data + opCount);
  stream.SetByteOrder(data[0] % 3);
  for (size_t i = 1; i < opCount; ++i)
  {
    try
    {
      switch (ops[i] % 8)
      {
      case 0: stream.ReadBool(); break;
      case 1: stream.ReadInt16(); break;
      case 2: stream.ReadUInt32(); break;
      case 3: stream.ReadDouble(); break;
      case 4: { String text; stream.ExtractString(text); break; }
      case 5: { std::vector<unsigned char> bytes(ops[i] % 16); stream.ExtractBytes(bytes); break; }
      case 6: stream.Skip(ops[i]); break;
      default: stream.InsertUInt16(ops[i]); break;
      }
    }
    catch (const Util::Exception::DataStreamIO&)
    {
    }
    if (stream.GetPosition() > stream.GetSize() && !stream.AtEnd())
      std::abort();
  }
  return 0;
}
