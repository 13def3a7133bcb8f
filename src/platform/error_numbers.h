// The engine's error numbers: glf::Error::EngineCode() of every failure the
// engine (and the lock layer below it) raises, so that callers test a named
// kind of failure (kErrDuplicateKey) rather than a number. The texts that go
// with them are in the headers of the calls that raise them. These numbers
// share no space with errno: an Error says which of the two it carries.
#pragma once

namespace glf {

// Every numbered failure that is not an operating-system error.
enum ErrorNumber : int {
  // Value conversions and functions (the numbers of the language's run-time
  // errors).
  kErrInvalidArgument = 5,  // "Invalid procedure call or argument."
  kErrOverflow = 6,
  kErrOutOfMemory = 7,
  kErrTypeMismatch = 13,
  kErrNoSuchFile = 53,  // "File not found" of a file the utility reads itself
  kErrInvalidUseOfNull = 94,

  // An SQLite failure without a number of its own is this base plus SQLite's
  // primary result code.
  kErrSqliteBase = 3000,

  kErrTableExists = 3010,
  kErrObjectExists = 3012,  // a stored query or table name taken
  kErrUpdateWithoutEdit = 3020,
  kErrNoCurrentRecord = 3021,
  kErrDuplicateKey = 3022,  // a unique or primary index broken
  kErrFileNotFound = 3024,
  kErrReadOnly = 3027,
  kErrNoTransaction = 3034,  // Commit or Rollback without Begin
  kErrDiskFull = 3035,
  kErrDiskIo = 3043,
  kErrCannotCreate = 3044,  // no name, or no such folder
  kErrInUse = 3045,         // held by another user
  kErrDamaged = 3049,       // needs repair
  kErrCannotOpen = 3051,
  kErrSelectNotExecutable = 3065,
  kErrNotUpdatable = 3073,  // a summary query's record set
  kErrNoSuchTableOrQuery = 3078,
  kErrInvalidName = 3125,
  kErrFieldTooSmall = 3163,  // text longer than its field
  kErrRecordDeleted = 3167,
  kErrDuplicateField = 3191,
  kErrDatabaseExists = 3204,
  kErrInvalidFieldType = 3259,
  kErrLocked = 3260,  // SQLite busy or locked
  kErrNoField = 3264,
  kErrItemNotFound = 3265,
  kErrInvalidIndex = 3283,  // no name, or a second primary
  kErrIndexExists = 3284,
  kErrRuleBroken = 3314,  // another constraint of the table
  kErrZeroLength = 3315,
  // "Unrecognized database format": an SQLite file without our catalog, or no
  // SQLite file at all.
  kErrNotOurFormat = 3342,
  kErrNotADatabase = 3343,
  kErrNumericOverflow = 3349,
  kErrOpenedExclusively = 3356,  // by another user
  kErrObjectClosed = 3420,
  kErrConversion = 3421,
};

}  // namespace glf
