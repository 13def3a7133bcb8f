// The engine's error numbers: glf::Error::Code() of every failure the engine
// raises, so that callers test a named kind of failure (kErrDuplicateKey)
// rather than a number. The texts that go with them are in the headers of
// the calls that raise them.
#pragma once

namespace glf::engine {

// Value conversions and functions (the numbers of the language's run-time
// errors).
constexpr int kErrInvalidArgument = 5;  // "Invalid procedure call or argument."
constexpr int kErrOverflow = 6;
constexpr int kErrOutOfMemory = 7;
constexpr int kErrTypeMismatch = 13;
constexpr int kErrInvalidUseOfNull = 94;

// An SQLite failure without a number of its own is this base plus SQLite's
// primary result code.
constexpr int kErrSqliteBase = 3000;

constexpr int kErrTableExists = 3010;
constexpr int kErrObjectExists = 3012;  // a stored query or table name taken
constexpr int kErrUpdateWithoutEdit = 3020;
constexpr int kErrNoCurrentRecord = 3021;
constexpr int kErrDuplicateKey = 3022;  // a unique or primary index broken
constexpr int kErrFileNotFound = 3024;
constexpr int kErrReadOnly = 3027;
constexpr int kErrNoTransaction = 3034;  // Commit or Rollback without Begin
constexpr int kErrDiskFull = 3035;
constexpr int kErrDiskIo = 3043;
constexpr int kErrCannotCreate = 3044;  // no name, or no such folder
constexpr int kErrInUse = 3045;         // held by another user
constexpr int kErrDamaged = 3049;       // needs repair
constexpr int kErrCannotOpen = 3051;
constexpr int kErrSelectNotExecutable = 3065;
constexpr int kErrNotUpdatable = 3073;  // a summary query's record set
constexpr int kErrNoSuchTableOrQuery = 3078;
constexpr int kErrInvalidName = 3125;
constexpr int kErrFieldTooSmall = 3163;  // text longer than its field
constexpr int kErrRecordDeleted = 3167;
constexpr int kErrDuplicateField = 3191;
constexpr int kErrDatabaseExists = 3204;
constexpr int kErrInvalidFieldType = 3259;
constexpr int kErrLocked = 3260;  // SQLite busy or locked
constexpr int kErrNoField = 3264;
constexpr int kErrItemNotFound = 3265;
constexpr int kErrInvalidIndex = 3283;  // no name, or a second primary
constexpr int kErrIndexExists = 3284;
constexpr int kErrRuleBroken = 3314;  // another constraint of the table
constexpr int kErrZeroLength = 3315;
// "Unrecognized database format": an SQLite file without our catalog, or no
// SQLite file at all.
constexpr int kErrNotOurFormat = 3342;
constexpr int kErrNotADatabase = 3343;
constexpr int kErrNumericOverflow = 3349;
constexpr int kErrOpenedExclusively = 3356;  // by another user
constexpr int kErrObjectClosed = 3420;
constexpr int kErrConversion = 3421;

}  // namespace glf::engine
