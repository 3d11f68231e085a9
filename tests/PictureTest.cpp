// The picture loader: the kind by the extension, each kind's message for a
// file it cannot read, and the previous picture kept after a failure.
#include "Picture.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {
// Builds a valid 8x8, 24-bit bitmap file by hand: each row is 8 pixels of 3 bytes, 24 bytes,
// already a multiple of 4, so 8 rows need 192 bytes with no padding.
std::string MakeBitmapFile(const std::string &file) {
  HDC screen = GetDC(nullptr);
  HBITMAP bmp = CreateCompatibleBitmap(screen, 8, 8);
  BITMAPINFOHEADER bi{sizeof bi, 8, 8, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  std::string pixels(8 * 24, '\x40');
  GetDIBits(screen, bmp, 0, 8, &pixels[0], reinterpret_cast<BITMAPINFO *>(&bi), DIB_RGB_COLORS);
  DeleteObject(bmp);
  ReleaseDC(nullptr, screen);
  // 0x4D42 is the "BM" signature read little-endian; the pixel offset is the two header sizes, so
  // the pixels follow them directly.
  BITMAPFILEHEADER fh{0x4D42, static_cast<DWORD>(sizeof fh + sizeof bi + pixels.size()), 0, 0,
                      static_cast<DWORD>(sizeof fh + sizeof bi)};
  WriteFileBytes(file, std::string(reinterpret_cast<char *>(&fh), sizeof fh) +
                           std::string(reinterpret_cast<char *>(&bi), sizeof bi) + pixels);
  return file;
}

// Draws one rectangle into an enhanced metafile and into an old-style metafile, both written to
// disk; deleting the handles after closing leaves the files in place.
std::string MakeMetafiles(const std::string &emf, const std::string &wmf) {
  HDC dc = CreateEnhMetaFileA(nullptr, emf.c_str(), nullptr, nullptr);
  Rectangle(dc, 0, 0, 20, 20);
  DeleteEnhMetaFile(CloseEnhMetaFile(dc));
  HDC old = CreateMetaFileA(wmf.c_str());
  Rectangle(old, 0, 0, 20, 20);
  DeleteMetaFile(CloseMetaFile(old));
  return emf;
}

TEST(PictureTest, LoadsByExtensionAndKeepsThePictureAfterAFailure) {
  std::string dir = TestFolder();
  std::string icon = dir + "default.ico";
  MakeBitmapFile(dir + "p.bmp");
  MakeMetafiles(dir + "p.emf", dir + "p.wmf");
  WriteFileBytes(dir + "bad.ico", "no icon");
  WriteFileBytes(dir + "bad.bmp", "no bitmap");
  WriteFileBytes(dir + "bad.emf", "no metafile");
  WriteFileBytes(dir + "bad.wmf", "no metafile either");
  // An upper-case copy of the icon checks that the extension is matched without regard to case.
  CopyFileA(icon.c_str(), (dir + "UPPER.ICO").c_str(), FALSE);
  struct {
    std::string file;
    TPicture::TKind kind; // pkNone: the load fails with message
    const char *message;
  } cases[] = {
      {icon, TPicture::pkIcon, nullptr},
      {dir + "UPPER.ICO", TPicture::pkIcon, nullptr},
      {dir + "p.bmp", TPicture::pkBitmap, nullptr},
      {dir + "p.emf", TPicture::pkMetafile, nullptr},
      {dir + "p.wmf", TPicture::pkMetafile, nullptr},
      {dir + "bad.ico", TPicture::pkNone, "Icon image is not valid"},
      {dir + "bad.bmp", TPicture::pkNone, "Bitmap image is not valid"},
      {dir + "bad.emf", TPicture::pkNone, "Metafile is not valid"},
      {dir + "bad.wmf", TPicture::pkNone, "Metafile is not valid"},
      {dir + "note.txt", TPicture::pkNone, "Unknown picture file extension (.txt)"},
      {dir + "noextension", TPicture::pkNone, "Unknown picture file extension ()"},
  };
  // Every case starts from a picture holding the icon, so after a failed load both its kind and
  // its icon handle must still be the icon's.
  for (auto &c : cases) {
    SCOPED_TRACE(c.file);
    TPicture p;
    p.LoadFromFile(icon);
    HICON before = p.Icon();
    if (c.kind != TPicture::pkNone) {
      p.LoadFromFile(c.file);
      EXPECT_EQ(c.kind, p.Kind());
      continue;
    }
    // A failing load must throw EInvalidGraphic with the expected text; returning normally is
    // recorded as a failure.
    try {
      p.LoadFromFile(c.file);
      ADD_FAILURE() << "loaded";
    } catch (const EInvalidGraphic &e) {
      EXPECT_STREQ(c.message, e.what());
    }
    EXPECT_EQ(TPicture::pkIcon, p.Kind());
    EXPECT_EQ(before, p.Icon());
  }
  // A missing file throws EInOutError instead, and a fresh picture stays empty.
  TPicture p;
  EXPECT_THROW(p.LoadFromFile(dir + "missing.ico"), EInOutError);
  EXPECT_TRUE(p.Empty());
}
} // namespace
