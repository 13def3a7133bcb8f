// An Error's number says whether it is an errno or one of the engine's
// numbers; values that both spaces use must never be taken for each other.
#include "platform/error.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "platform/fault_filesystem.h"
#include "platform/files.h"
#include "platform/lockfile.h"
#include "platform/test_folder.h"

namespace glf {
namespace {

using platform::testing::TestFolder;

// Errno values that equal an engine number.
struct Collision {
  int err;
  ErrorNumber number;
};
constexpr Collision kCollisions[] = {
    {EIO, kErrInvalidArgument},
    {ENXIO, kErrOverflow},
    {E2BIG, kErrOutOfMemory},
    {EACCES, kErrTypeMismatch},
};

TEST(Error, AnErrnoAndAnEngineNumberOfTheSameValueStayApart) {
  for (const Collision& c : kCollisions) {
    SCOPED_TRACE(c.err);
    ASSERT_EQ(c.err, static_cast<int>(c.number));
    const Error system = Error::System("system", c.err);
    EXPECT_EQ(system.NumberKind(), Error::Kind::System);
    EXPECT_EQ(system.SystemCode(), c.err);
    EXPECT_EQ(system.EngineCode(), 0);
    const Error engine("engine", c.number);
    EXPECT_EQ(engine.NumberKind(), Error::Kind::Engine);
    EXPECT_EQ(engine.EngineCode(), c.err);
    EXPECT_EQ(engine.SystemCode(), 0);
    // A new text over a caught error keeps the kind and number it had.
    const Error resaid("resaid", system);
    EXPECT_EQ(resaid.Description(), "resaid");
    EXPECT_EQ(resaid.SystemCode(), c.err);
    EXPECT_EQ(resaid.EngineCode(), 0);
    EXPECT_EQ(Error("again", engine).EngineCode(), c.err);
  }
  const Error bare("no number");
  EXPECT_EQ(bare.NumberKind(), Error::Kind::None);
  EXPECT_EQ(bare.SystemCode(), 0);
  EXPECT_EQ(bare.EngineCode(), 0);
}

// What the file layer raises is an errno: a write refused with EACCES is not
// the engine's type mismatch.
TEST(Error, TheFileLayerRaisesErrnos) {
  TestFolder dir;
  platform::FaultFileSystem fs;
  fs.FailAt(1, EACCES);
  try {
    platform::WriteNewTextFile(fs, dir / "notes.txt", "text");
    FAIL() << "the write did not fail";
  } catch (const Error& e) {
    EXPECT_EQ(e.SystemCode(), EACCES);
    EXPECT_NE(e.EngineCode(), kErrTypeMismatch);
  }
}

// A lock held elsewhere is the engine's "opened exclusively" (3356), not an
// errno, so the callers that wait for a busy database recognise it.
TEST(Error, ALockConflictIsAnEngineNumber) {
  TestFolder dir;
  const std::string db = dir / "gearloft.mdb";
  platform::WriteTextFile(platform::PosixFileSystem(), db, "");
  platform::DatabaseLock held(platform::PosixFileSystem(), db,
                              platform::DatabaseLock::Mode::Exclusive);
  try {
    platform::DatabaseLock second(platform::PosixFileSystem(), db,
                                  platform::DatabaseLock::Mode::Shared);
    FAIL() << "the second lock was taken";
  } catch (const Error& e) {
    EXPECT_EQ(e.EngineCode(), kErrOpenedExclusively);
    EXPECT_EQ(e.SystemCode(), 0);
  }
}

}  // namespace
}  // namespace glf
