// Identifying a database file by its header page. A Jet header holds the
// text "Standard Jet DB" (or "Standard ACE DB") at byte 4 and the version at
// 0x14; from 0x18 it is masked with a fixed RC4 key stream, under which lie
// the database key (0x3e, non-zero when the pages are encrypted) and the
// database password (0x42: 20 bytes in Jet 3, 40 in Jet 4, where each byte is
// further masked with the low bytes of the creation date at 0x72).
#include "jet/file_kind.h"

#include <cstdint>
#include <cstring>
#include <memory>

#include "platform/error.h"
#include "platform/files.h"

namespace glf::jet {
namespace {

constexpr std::size_t kHeaderBytes = 0x18 + 128;

void Rc4KeyStream(unsigned char* out, std::size_t n) {
  const unsigned char key[4] = {0xc7, 0xda, 0x39, 0x6b};  // 0x6b39dac7
  unsigned char s[256];
  for (int i = 0; i < 256; ++i) s[i] = static_cast<unsigned char>(i);
  for (int i = 0, j = 0; i < 256; ++i) {
    j = (j + s[i] + key[i % 4]) & 0xff;
    std::swap(s[i], s[j]);
  }
  for (std::size_t k = 0, i = 0, j = 0; k < n; ++k) {
    i = (i + 1) & 0xff;
    j = (j + s[i]) & 0xff;
    std::swap(s[i], s[j]);
    out[k] = s[(s[i] + s[j]) & 0xff];
  }
}

enum class Opened { File, Missing, NotRegular };

// Reads the header of the regular file `path` through the file seam: never
// through a link, never blocking on a pipe or device swapped in after the
// look at the name (the seam opens without blocking and refuses anything
// but a normal file).
Opened ReadHeader(platform::FileSystem& fs, const std::string& path,
                  unsigned char* buf, std::size_t* got) {
  const platform::FileInfo info = fs.Status(path);
  if (!info.exists()) return Opened::Missing;
  if (!info.file()) return Opened::NotRegular;
  std::unique_ptr<platform::File> file;
  try {
    file = fs.Open(path, platform::FileSystem::Mode::Read, 0644,
                   platform::Links::Refuse);
    *got = file->ReadAt(0, buf, kHeaderBytes);
  } catch (const glf::Error&) {
    return fs.Status(path).file() ? Opened::Missing : Opened::NotRegular;
  }
  return Opened::File;
}

std::uint32_t U32(const unsigned char* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 |
         std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

}  // namespace

void ToggleHeaderMask(unsigned char* page, bool jet4) {
  unsigned char stream[128];
  const std::size_t n = jet4 ? 128 : 126;
  Rc4KeyStream(stream, n);
  for (std::size_t i = 0; i < n; ++i) page[0x18 + i] ^= stream[i];
}

FileIdentity IdentifyFile(platform::FileSystem& fs, const std::string& path) {
  FileIdentity id;
  unsigned char h[kHeaderBytes] = {};
  std::size_t got = 0;
  switch (ReadHeader(fs, platform::ResolvePath(fs, path), h, &got)) {
    case Opened::Missing:
      return id;
    case Opened::NotRegular:
      id.kind = FileKind::NotRegular;
      return id;
    case Opened::File:
      break;
  }
  id.kind = FileKind::Other;
  if (got >= 16 && std::memcmp(h, "SQLite format 3", 16) == 0) {
    id.kind = FileKind::Engine;
    return id;
  }
  if (got < 0x18 || h[0] != 0) return id;
  const bool jetText = std::memcmp(h + 4, "Standard Jet DB", 16) == 0;
  const bool aceText = std::memcmp(h + 4, "Standard ACE DB", 16) == 0;
  if (!jetText && !aceText) return id;
  const std::uint32_t version = U32(h + 0x14);
  if (aceText || version >= 2) {
    id.kind = FileKind::Ace;
    return id;
  }
  id.kind = version == 0 ? FileKind::Jet3 : FileKind::Jet4;
  if (got < kHeaderBytes) return id;  // too short to say more
  const bool jet4 = version == 1;
  ToggleHeaderMask(h, jet4);
  id.encrypted = U32(h + 0x3e) != 0;
  unsigned char password[40];
  const std::size_t length = jet4 ? 40 : 20;
  std::memcpy(password, h + 0x42, length);
  if (jet4) {
    double created;
    std::memcpy(&created, h + 0x72, sizeof created);
    std::uint32_t mask = 0;
    if (created > -2147483648.0 && created < 2147483648.0)
      mask = static_cast<std::uint32_t>(static_cast<std::int32_t>(created));
    for (std::size_t i = 0; i < length; ++i)
      password[i] ^= static_cast<unsigned char>(mask >> (8 * (i % 4)));
  }
  for (std::size_t i = 0; i < length; ++i)
    if (password[i] != 0) id.passwordProtected = true;
  return id;
}

bool IsGenuineJetFile(platform::FileSystem& fs, const std::string& path) {
  FileKind k = IdentifyFile(fs, path).kind;
  return k == FileKind::Jet3 || k == FileKind::Jet4 || k == FileKind::Ace;
}

}  // namespace glf::jet
