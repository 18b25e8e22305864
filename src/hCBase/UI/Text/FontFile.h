#pragma once

#include <cstddef>
#include <memory>
#include <string>

struct FT_LibraryRec_;
struct FT_FaceRec_;
typedef struct FT_LibraryRec_* FT_Library;
typedef struct FT_FaceRec_* FT_Face;

namespace UI {

// The bytes of one font file, mapped into memory once for the whole process. Every face opened through
// it reads the same pages, however many sizes and styles of the file the fonts use: the file is opened
// and mapped for the first face and unmapped when the last face closes. A file replaced or rewritten
// on disk since it was mapped is mapped afresh for the faces opened after that.
class FontFile
{
public:
  // The mapping of the file at path; null when it cannot be opened or mapped, or is empty. The file
  // is opened through Util::NamedFile: a name that holds no regular file, or a file over 256 MiB, is
  // never opened or mapped.
  static std::shared_ptr<const FontFile> Open(const std::string& path);

  // FT_New_Face over the shared mapping of the file: the face keeps the mapping until FT_Done_Face.
  // The caller holds the "FreeType Critical Section". Null when the file cannot be mapped or FreeType
  // refuses the face.
  static FT_Face OpenFace(FT_Library library, const std::string& path, long faceIndex);

  ~FontFile();
  FontFile(const FontFile&) = delete;
  FontFile& operator=(const FontFile&) = delete;

  const unsigned char* GetData() const { return m_pData; }
  size_t GetSize() const { return m_uSize; }

private:
  FontFile(const unsigned char* data, size_t size);

  const unsigned char* m_pData;
  size_t m_uSize;
};

} // namespace UI
