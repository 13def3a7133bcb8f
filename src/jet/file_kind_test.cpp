// Identifying files by their header: the genuine sample file, this engine's
// files, files of neither kind, and headers built to carry the marks of an
// ACE file, an encrypted file and a password.
#include "jet/file_kind.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <future>
#include <iterator>

#include "engine/engine.h"
#include "platform/test_folder.h"

namespace glf::jet {
namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// The sample file's first page, changed under its header mask: `edit` gets
// the unmasked page.
std::string EditedHeader(bool jet4, void (*edit)(unsigned char*)) {
  std::string page = ReadAll(GLF_NWIND).substr(0, 2048);
  auto* p = reinterpret_cast<unsigned char*>(page.data());
  ToggleHeaderMask(p, false);  // the sample is a Jet 3 file
  p[0x14] = jet4 ? 1 : 0;
  edit(p);
  ToggleHeaderMask(p, jet4);
  return page;
}

TEST(JetFileKind, TellsTheKindsApart) {
  platform::testing::TestFolder dir;
  const std::string engineFile = dir.Path() + "ours.mdb";
  engine::DBEngine()
      .CreateDatabase(engineFile, engine::kLocaleGeneral)
      ->Close();
  const std::string sample = ReadAll(GLF_NWIND);
  std::string ace = sample.substr(0, 4096);
  std::memcpy(ace.data() + 4, "Standard ACE DB", 16);
  std::string version2 = sample.substr(0, 4096);
  version2[0x14] = 2;
  std::string noHeader = sample;
  std::memset(noHeader.data(), 0, 0x80);

  struct Case {
    const char* name;
    std::string bytes;
    FileKind kind;
  };
  const Case cases[] = {
      {"jet3.mdb", sample, FileKind::Jet3},
      {"ace.accdb", ace, FileKind::Ace},
      {"v2.mdb", version2, FileKind::Ace},
      {"noheader.mdb", noHeader, FileKind::Other},
      {"text.mdb", "Customer,Name\n1,Smith\n", FileKind::Other},
      {"empty.mdb", "", FileKind::Other},
      {"short.mdb", sample.substr(0, 12), FileKind::Other},
  };
  for (const Case& c : cases) {
    WriteAll(dir.Path() + c.name, c.bytes);
    EXPECT_EQ(
        IdentifyFile(platform::PosixFileSystem(), dir.Path() + c.name).kind,
        c.kind)
        << c.name;
  }
  EXPECT_EQ(IdentifyFile(platform::PosixFileSystem(), engineFile).kind,
            FileKind::Engine);
  EXPECT_EQ(
      IdentifyFile(platform::PosixFileSystem(), dir.Path() + "none.mdb").kind,
      FileKind::Missing);
  // Names resolve without regard to case, as every file name here does.
  EXPECT_EQ(
      IdentifyFile(platform::PosixFileSystem(), dir.Path() + "JET3.MDB").kind,
      FileKind::Jet3);
  EXPECT_TRUE(
      IsGenuineJetFile(platform::PosixFileSystem(), dir.Path() + "jet3.mdb"));
  EXPECT_TRUE(
      IsGenuineJetFile(platform::PosixFileSystem(), dir.Path() + "ace.accdb"));
  EXPECT_FALSE(IsGenuineJetFile(platform::PosixFileSystem(), engineFile));
  EXPECT_FALSE(
      IsGenuineJetFile(platform::PosixFileSystem(), dir.Path() + "text.mdb"));
}

// What is not a regular file is no database and is never opened: a pipe
// (whose open would wait for a writer for ever), a folder, a link to the
// sample and a dangling link.
TEST(JetFileKind, WhatIsNotARegularFileIsNeverOpened) {
  platform::testing::TestFolder dir;
  ASSERT_EQ(::mkfifo((dir / "pipe.mdb").c_str(), 0600), 0);
  ASSERT_EQ(::mkdir((dir / "folder.mdb").c_str(), 0700), 0);
  ASSERT_EQ(::symlink(GLF_NWIND, (dir / "link.mdb").c_str()), 0);
  ASSERT_EQ(::symlink((dir / "none").c_str(), (dir / "dangling.mdb").c_str()),
            0);
  for (const char* name :
       {"pipe.mdb", "folder.mdb", "link.mdb", "dangling.mdb", "PIPE.MDB"}) {
    SCOPED_TRACE(name);
    const std::string path = dir / name;
    auto kind = std::async(std::launch::async, [&] {
      return IdentifyFile(platform::PosixFileSystem(), path).kind;
    });
    if (kind.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
      ADD_FAILURE() << "the identification blocked";
      // A writer lets a blocked open of the pipe go on.
      int fd = ::open((dir / "pipe.mdb").c_str(), O_RDWR);
      kind.wait();
      ::close(fd);
      continue;
    }
    EXPECT_EQ(kind.get(), FileKind::NotRegular);
    EXPECT_FALSE(IsGenuineJetFile(platform::PosixFileSystem(), path));
  }
}

TEST(JetFileKind, ReadsTheEncryptionAndPasswordMarksUnderTheMask) {
  FileIdentity sample = IdentifyFile(platform::PosixFileSystem(), GLF_NWIND);
  EXPECT_FALSE(sample.encrypted);
  EXPECT_FALSE(sample.passwordProtected);

  platform::testing::TestFolder dir;
  struct Case {
    const char* name;
    bool jet4;
    void (*edit)(unsigned char*);
    bool encrypted, password;
  };
  const Case cases[] = {
      {"plain4.mdb", true,
       [](unsigned char* p) {
         // An unprotected Jet 4 header: the password bytes equal the
         // creation date's mask.
         double created = 36892.5;
         std::memcpy(p + 0x72, &created, 8);
         for (int i = 0; i < 40; ++i)
           p[0x42 + i] = static_cast<unsigned char>(36892 >> (8 * (i % 4)));
       },
       false, false},
      {"key4.mdb", true,
       [](unsigned char* p) {
         std::memset(p + 0x42, 0, 40);
         p[0x3e] = 0x5a;
       },
       true, false},
      {"password4.mdb", true,
       [](unsigned char* p) {
         std::memset(p + 0x42, 0, 40);
         std::memcpy(p + 0x42, "s\0e\0c\0", 6);
       },
       false, true},
      {"password3.mdb", false,
       [](unsigned char* p) { std::memcpy(p + 0x42, "secret", 6); }, false,
       true},
  };
  for (const Case& c : cases) {
    const std::string path = dir.Path() + c.name;
    WriteAll(path, EditedHeader(c.jet4, c.edit));
    FileIdentity id = IdentifyFile(platform::PosixFileSystem(), path);
    EXPECT_EQ(id.kind, c.jet4 ? FileKind::Jet4 : FileKind::Jet3) << c.name;
    EXPECT_EQ(id.encrypted, c.encrypted) << c.name;
    EXPECT_EQ(id.passwordProtected, c.password) << c.name;
  }
}

}  // namespace
}  // namespace glf::jet
