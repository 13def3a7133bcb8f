// glfdb-jet-read FILE [--from UNIT] [--skip UNIT,...]
//
// Reads a genuine Jet file with libmdb and writes what it finds to standard
// output as frames (stream.h): the table list, then each requested unit
// (table definitions, stored queries, the rows of each table). It is the
// only program that links libmdb, so that a crash or a hang of libmdb on a
// damaged file ends this process and never the utility; the parent starts
// it again after the unit that failed (--from, --skip).
//
// The file is opened read-only, and only when it is a regular file (never
// through a link, never a pipe or a device, which could block the open).
// The process runs in the "C" locale and formats no numbers: values travel
// as their stored bits. It runs under a fixed limit of its data size
// (kDataLimit), so that a damaged file that makes libmdb allocate without
// end fails an allocation instead of taking the machine's memory; libmdb
// reports such a failure (a long value it gave up on) and carries on.
// libmdb's messages are caught (libmdb_messages.h) and sent on with the
// unit they arose in.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <clocale>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "jet/libmdb.h"
#include "jet/libmdb_catalog.h"
#include "jet/libmdb_messages.h"
#include "jet/libmdb_queries.h"
#include "jet/libmdb_values.h"
#include "jet/stream.h"

namespace glf::jet {
namespace {

// The most data (heap and private writable mappings) the reader may have.
// Reading the sample database takes less than 8 MB; values of some tens of
// MB still fit beside libmdb's own needs, which do not grow with the file.
constexpr rlim_t kDataLimit = rlim_t{512} << 20;

// Buffered frame output; flushed when full, at the end of each unit and at
// least every tenth of a second while rows are read, so the parent sees
// steady progress.
class Output {
 public:
  void Send(FrameType type, const std::string& payload) {
    AppendFrame(&buffer_, type, payload);
    if (buffer_.size() >= (64u << 10)) Flush();
  }
  void SendRow(const std::string& payload) {
    Send(FrameType::Row, payload);
    auto now = std::chrono::steady_clock::now();
    if (now - last_ > std::chrono::milliseconds(100)) Flush();
  }
  void Flush() {
    const char* p = buffer_.data();
    std::size_t left = buffer_.size();
    while (left > 0) {
      ssize_t w = ::write(STDOUT_FILENO, p, left);
      if (w < 0) {
        if (errno == EINTR) continue;
        _exit(5);  // the parent has gone
      }
      p += w;
      left -= static_cast<std::size_t>(w);
    }
    buffer_.clear();
    last_ = std::chrono::steady_clock::now();
  }

 private:
  std::string buffer_;
  std::chrono::steady_clock::time_point last_ =
      std::chrono::steady_clock::now();
};

struct Args {
  std::string file;
  std::uint32_t from = 0;
  std::set<std::uint32_t> skip;
};

bool ParseUnit(std::string_view s, std::uint32_t* out) {
  auto r = std::from_chars(s.data(), s.data() + s.size(), *out);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

bool ParseArgs(int argc, char** argv, Args* a) {
  if (argc < 2) return false;
  a->file = argv[1];
  for (int i = 2; i < argc; i += 2) {
    if (i + 1 >= argc) return false;
    std::string_view opt = argv[i], val = argv[i + 1];
    if (opt == "--from") {
      if (!ParseUnit(val, &a->from)) return false;
    } else if (opt == "--skip") {
      while (!val.empty()) {
        std::size_t comma = val.find(',');
        std::uint32_t u;
        if (!ParseUnit(val.substr(0, comma), &u)) return false;
        a->skip.insert(u);
        val = comma == std::string_view::npos ? "" : val.substr(comma + 1);
      }
    } else {
      return false;
    }
  }
  return true;
}

TableInfo DescribeTable(MdbHandle* mdb, MdbTableDef* t, std::uint32_t ordinal) {
  TableInfo info;
  info.ordinal = ordinal;
  info.name = t->name;
  info.declaredRows = t->num_rows;
  const bool jet4 = mdb->f->jet_version != MDB_VER_JET3;
  for (unsigned i = 0; i < t->num_cols; ++i) {
    auto* col = static_cast<MdbColumn*>(g_ptr_array_index(t->columns, i));
    ColumnInfo c;
    c.name = col->name;
    c.type = static_cast<std::uint8_t>(col->col_type);
    c.size = static_cast<std::uint32_t>(col->col_size);
    if (jet4 && col->col_type == MDB_TEXT) c.size /= 2;  // two bytes a char
    if (col->is_fixed) c.flags |= kColumnFixed;
    if (col->is_long_auto) c.flags |= kColumnAutoNumber;
    const char* azl = mdb_col_get_prop(col, "AllowZeroLength");
    if (azl && (std::strcmp(azl, "yes") == 0 || std::strcmp(azl, "1") == 0 ||
                std::strcmp(azl, "True") == 0))
      c.flags |= kColumnAllowZeroLength;
    c.precision = static_cast<std::uint8_t>(col->col_prec);
    c.scale = static_cast<std::uint8_t>(col->col_scale);
    info.columns.push_back(std::move(c));
  }
  return info;
}

// The indexes of a table whose columns DescribeTable gave.
void AddIndexes(MdbTableDef* t, TableInfo* info) {
  for (unsigned i = 0; t->indices && i < t->indices->len; ++i) {
    auto* idx = static_cast<MdbIndex*>(g_ptr_array_index(t->indices, i));
    IndexInfo x;
    x.name = idx->name;
    x.primary = idx->index_type == 1;
    x.foreignKey = idx->index_type == 2;
    x.unique = (idx->flags & MDB_IDX_UNIQUE) != 0;
    bool ok = idx->num_keys <= MDB_MAX_IDX_COLS;
    for (unsigned k = 0; ok && k < idx->num_keys; ++k) {
      // key_col_num counts the table's columns from 1.
      int n = idx->key_col_num[k];
      if (n < 1 || n > static_cast<int>(t->num_cols)) {
        ok = false;
        break;
      }
      x.keys.push_back(IndexKey{static_cast<std::uint16_t>(n - 1),
                                idx->key_col_order[k] == MDB_DESC});
    }
    if (ok) info->indexes.push_back(std::move(x));
  }
}

// What libmdb wrote since the last call, as frames of the unit under way:
// each long value it gave up on is a value lost, anything else a note.
void SendMessages(Output* out) {
  for (const LibmdbMessage& m : TakeLibmdbMessages()) {
    if (!IsLongValueFailure(m.text)) {
      out->Send(FrameType::Note, EncodeText(DescribeLibmdbMessage(m)));
      continue;
    }
    for (std::uint32_t i = 0; i < m.count; ++i)
      out->Send(FrameType::Lost, EncodeText("libmdb: " + m.text));
  }
}

void SendRows(MdbHandle* mdb, MdbTableDef* t, std::uint32_t unit, Output* out) {
  mdb_rewind_table(t);
  std::vector<MdbField> fields;
  PayloadBuilder row;
  std::uint64_t rows = 0;
  while (mdb_fetch_row(t)) {
    if (!CrackCurrentRow(t, &fields)) {
      out->Send(FrameType::Note,
                EncodeText("a row libmdb returned could not be found again"));
      continue;
    }
    row.Clear();
    for (unsigned i = 0; i < t->num_cols; ++i) {
      auto* col = static_cast<MdbColumn*>(g_ptr_array_index(t->columns, i));
      AppendValue(mdb, col, fields[i], &row);
    }
    out->SendRow(row.bytes());
    ++rows;
  }
  // Sent once for the unit, so a warning repeated on every row is one note.
  SendMessages(out);
  out->Send(FrameType::UnitEnd, EncodeUnitEnd(unit, rows));
}

void Fatal(Output* out, const std::string& text) {
  out->Send(FrameType::Fatal, EncodeText(text));
  out->Flush();
}

// Opens `path` for reading when it is a regular file: never through a
// symbolic link, and without blocking (a pipe's open would wait for a
// writer). -1 with *why otherwise.
int OpenRegularFile(const std::string& path, std::uint64_t* size,
                    std::string* why) {
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    *why = errno == ELOOP
               ? "it is a symbolic link, which is never followed"
               : std::string("it cannot be opened: ") + std::strerror(errno);
    return -1;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    *why = "it is not a regular file";
    return -1;
  }
  *size = static_cast<std::uint64_t>(st.st_size);
  return fd;
}

// What libmdb wrote while it read the catalog. A long value it gave up on
// is the properties of the object whose entry it had just added: a value
// lost on that table's line when it is a user table (`lostOf`, by table),
// a problem of the catalog otherwise. The other messages are notes.
void SortCatalogMessages(MdbHandle* mdb,
                         const std::map<int, std::uint32_t>& tableOfEntry,
                         std::vector<std::vector<std::string>>* lostOf,
                         std::vector<std::string>* problems,
                         std::vector<std::string>* notes) {
  for (const LibmdbMessage& m : TakeLibmdbMessages()) {
    if (!IsLongValueFailure(m.text)) {
      notes->push_back("while the catalog was read, " +
                       DescribeLibmdbMessage(m));
      continue;
    }
    auto table = tableOfEntry.find(m.tag);
    if (table != tableOfEntry.end()) {
      for (std::uint32_t i = 0; i < m.count; ++i)
        (*lostOf)[table->second].push_back(
            "its properties could not be read whole: libmdb: " + m.text);
      continue;
    }
    std::string object = "an object";
    if (m.tag >= 0 && static_cast<unsigned>(m.tag) < mdb->num_catalog)
      object =
          std::string("'") +
          static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, m.tag))
              ->object_name +
          "'";
    problems->push_back(
        "the properties of " + object +
        " could not be read whole: " + DescribeLibmdbMessage(m));
  }
}

int Run(const Args& args) {
  Output out;
  CaptureLibmdbMessages();
  std::uint64_t fileSize = 0;
  std::string why;
  const int fd = OpenRegularFile(args.file, &fileSize, &why);
  if (fd < 0) {
    Fatal(&out, why);
    return 3;
  }
  // libmdb opens by name: the descriptor's name gives it the file checked.
  const std::string byDescriptor = "/proc/self/fd/" + std::to_string(fd);
  MdbHandle* mdb = mdb_open(byDescriptor.c_str(), MDB_NOFLAGS);
  if (!mdb) {
    Fatal(&out, "libmdb cannot open the file");
    return 3;
  }
  // libmdb adds an object's entry before it reads the object's properties.
  SetLibmdbMessageTag([mdb] { return static_cast<int>(mdb->num_catalog) - 1; });
  const bool catalogRead = mdb_read_catalog(mdb, MDB_ANY) != nullptr;
  SetLibmdbMessageTag(nullptr);
  if (!catalogRead) {
    Fatal(&out, "the file's catalog of objects cannot be read");
    return 4;
  }
  std::vector<MdbCatalogEntry*> tables;
  std::map<int, std::uint32_t> tableOfEntry;
  HelloInfo hello;
  hello.jetVersion = static_cast<std::uint8_t>(mdb->f->jet_version);
  hello.codePage = mdb->f->code_page;
  for (unsigned i = 0; i < mdb->num_catalog; ++i) {
    auto* e = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
    if (!mdb_is_user_table(e)) continue;
    tableOfEntry[static_cast<int>(i)] =
        static_cast<std::uint32_t>(tables.size());
    tables.push_back(e);
    hello.tables.push_back(e->object_name);
  }
  std::vector<std::vector<std::string>> lostOf(tables.size());
  std::vector<std::string> catalogNotes, problems;
  SortCatalogMessages(mdb, tableOfEntry, &lostOf, &problems, &catalogNotes);
  // Only the first reader's catalog counts (a fresh one reads it again).
  if (args.from == 0) {
    hello.catalogProblems = CheckCatalog(mdb, fd, fileSize);
    hello.catalogProblems.insert(hello.catalogProblems.end(), problems.begin(),
                                 problems.end());
    for (const LibmdbMessage& m : TakeLibmdbMessages())
      catalogNotes.push_back("while the catalog was checked, " +
                             DescribeLibmdbMessage(m));
  }
  out.Send(FrameType::Hello, EncodeHello(hello));
  out.Flush();

  const std::uint32_t n = static_cast<std::uint32_t>(tables.size());
  std::set<std::uint32_t> skip = args.skip;
  for (std::uint32_t unit = args.from; unit <= 2 * n; ++unit) {
    if (skip.count(unit)) continue;
    out.Send(FrameType::UnitBegin, EncodeUnit(unit));
    out.Flush();
    if (unit == n) {
      // The stored queries are objects of the catalog: its notes go here.
      for (const std::string& note : catalogNotes)
        out.Send(FrameType::Note, EncodeText(note));
      std::uint64_t count = SendQueries(mdb, [&](const QueryInfo& q) {
        out.Send(FrameType::Query, EncodeQuery(q));
      });
      SendMessages(&out);
      out.Send(FrameType::UnitEnd, EncodeUnitEnd(unit, count));
      out.Flush();
      continue;
    }
    const std::uint32_t ordinal = unit < n ? unit : unit - n - 1;
    if (unit < n)
      for (const std::string& lost : lostOf[ordinal])
        out.Send(FrameType::Lost, EncodeText(lost));
    MdbTableDef* t = mdb_read_table(tables[ordinal]);
    if (!t || !mdb_read_columns(t)) {
      SendMessages(&out);
      out.Send(FrameType::Note,
               EncodeText("the table's definition cannot be read"));
      out.Send(FrameType::UnitEnd, EncodeUnitEnd(unit, 0));
      out.Flush();
      if (t) mdb_free_tabledef(t);
      // A table without columns has no rows unit (the parent skips it too).
      if (unit < n) skip.insert(n + 1 + unit);
      continue;
    }
    if (unit < n) {
      // The columns go first: indexes libmdb cannot read cost only them.
      TableInfo info = DescribeTable(mdb, t, ordinal);
      SendMessages(&out);
      out.Send(FrameType::Table, EncodeTable(info));
      out.Flush();
      mdb_read_indices(t);
      AddIndexes(t, &info);
      SendMessages(&out);
      out.Send(FrameType::Indexes, EncodeIndexes(info));
      out.Send(FrameType::UnitEnd, EncodeUnitEnd(unit, 1));
    } else {
      SendRows(mdb, t, unit, &out);
    }
    out.Flush();
    mdb_free_tabledef(t);
  }
  out.Send(FrameType::Done, {});
  out.Flush();
  mdb_close(mdb);
  ::close(fd);
  return 0;
}

// Sets the data-size limit, except in a build with the address sanitizer,
// whose shadow memory alone is far larger than any such limit (a process
// cannot even start under one).
void LimitDataSize() {
#if defined(__SANITIZE_ADDRESS__)
  return;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  return;
#endif
#endif
  rlimit limit;
  if (::getrlimit(RLIMIT_DATA, &limit) != 0) return;
  // A lower limit set by whoever started the reader stays.
  if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur <= kDataLimit) return;
  limit.rlim_cur = kDataLimit;
  ::setrlimit(RLIMIT_DATA, &limit);
}

}  // namespace
}  // namespace glf::jet

int main(int argc, char** argv) {
  glf::jet::LimitDataSize();
  std::setlocale(LC_ALL, "C");
  glf::jet::Args args;
  if (!glf::jet::ParseArgs(argc, argv, &args)) {
    static const char usage[] =
        "usage: glfdb-jet-read FILE [--from UNIT] [--skip UNIT,...]\n";
    (void)!::write(STDERR_FILENO, usage, sizeof usage - 1);
    return 2;
  }
  return glf::jet::Run(args);
}
