// The messages libmdb writes, for the reader program only. libmdb reports
// what it meets in a damaged file (a page that is not what the table's map
// says, a row it cannot crack, a long value it gave up on) by writing a line
// to the C stream stderr, and carries on. The reader catches those lines so
// that it can send them on with the unit they arose in, instead of leaving
// them in an error output nobody reads.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace glf::jet {

struct LibmdbMessage {
  std::string text;         // one line, without its line end
  std::uint32_t count = 1;  // how often it was written since the last take
  int tag = -1;             // the tag current when it was first written
};

// Points the C stream stderr at the capture; called once, before libmdb
// runs. File descriptor 2 stays as it was, so what is written there directly
// (a sanitizer's crash report) still reaches the parent.
void CaptureLibmdbMessages();

// The tag a line gets when it is written (see TakeLibmdbMessages); unset, a
// line gets -1.
void SetLibmdbMessageTag(std::function<int()> tag);

// The lines written since the last take, in the order of their first
// appearance, a line repeated with the same tag given once with its count.
// At most 100 different lines are kept between two takes (libmdb's reports
// of long values it gave up on always are); the rest are counted in a last
// line saying so.
std::vector<LibmdbMessage> TakeLibmdbMessages();

// True when `text` is libmdb's report that it could not read a long value
// whole (it ran out of memory gathering its pages).
bool IsLongValueFailure(const std::string& text);

// "libmdb: <text>", with " (N times)" when it was written more than once.
std::string DescribeLibmdbMessage(const LibmdbMessage& m);

}  // namespace glf::jet
