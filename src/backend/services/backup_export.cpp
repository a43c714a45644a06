// The export: a backup file written as a stream, one row at a time.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <set>
#include <system_error>

#include "backend/repositories/backup.hpp"
#include "backend/repositories/pictures.hpp"
#include "backend/services/backup_file_io.hpp"
#include "backend/services/backup_progress.hpp"
#include "backend/services/backup_scramble.hpp"
#include "backend/services/backup_service.hpp"
#include "backend/services/backup_texts.hpp"

namespace korvane {

namespace fs = std::filesystem;
using namespace backup_detail;

namespace {

// ---- export: a file written as a stream ----

// Output in pieces of about kChunk bytes: the file, or the scramble and hexadecimal of a secure file.
class Sink {
 public:
  virtual ~Sink() = default;
  void write(std::string_view s) {
    buf_.append(s);
    if (buf_.size() >= kChunk) drain();
  }
  void put(char c) {
    buf_.push_back(c);
    if (buf_.size() >= kChunk) drain();
  }
  void finish() {
    drain();
    finished();
  }

 protected:
  virtual void consume(std::string& piece) = 0;
  virtual void finished() {}

 private:
  void drain() {
    if (buf_.empty()) return;
    consume(buf_);
    buf_.clear();
  }
  std::string buf_;
};

class FileSink : public Sink {
 public:
  FileSink(int fd, fs::path path) : fd_(fd), path_(std::move(path)) {}

 protected:
  void consume(std::string& piece) override {
    std::size_t done = 0;
    while (done < piece.size()) {
      const ssize_t n = ::write(fd_, piece.data() + done, piece.size() - done);
      if (n < 0) {
        if (errno == EINTR) continue;
        fail_file_system(std::error_code(errno, std::system_category()), path_);
      }
      done += static_cast<std::size_t>(n);
    }
  }

 private:
  int fd_;
  fs::path path_;
};

// The plain text scrambled with the key and written as lowercase hexadecimal into the file.
class SecureSink : public Sink {
 public:
  SecureSink(Sink& out, std::string_view key) : out_(out), scrambler_(key) {}

 protected:
  void consume(std::string& piece) override {
    static const char* digits = "0123456789abcdef";
    scrambler_.apply(piece.data(), piece.size());
    hex_.resize(piece.size() * 2);
    for (std::size_t i = 0; i < piece.size(); ++i) {
      const auto b = static_cast<unsigned char>(piece[i]);
      hex_[2 * i] = digits[b >> 4];
      hex_[2 * i + 1] = digits[b & 0x0f];
    }
    out_.write(hex_);
  }

 private:
  Sink& out_;
  Scrambler scrambler_;
  std::string hex_;
};

// nlohmann's writer into a Sink, so that a row is written in the library's own layout.
class SinkAdapter : public nlohmann::detail::output_adapter_protocol<char> {
 public:
  explicit SinkAdapter(Sink& sink) : sink_(sink) {}
  void write_character(char c) override { sink_.put(c); }
  void write_characters(const char* s, std::size_t length) override { sink_.write(std::string_view(s, length)); }

 private:
  Sink& sink_;
};

// Writes a payload in the layout of the plain file: pretty-printed, two spaces per level, keys in
// ascending byte order, no line break after the final brace.
class PayloadWriter {
 public:
  PayloadWriter(Sink& sink, std::int64_t schema_version, std::uint64_t exported_at)
      : sink_(sink), serializer_(std::make_shared<SinkAdapter>(sink), ' ', ojson::error_handler_t::replace) {
    sink_.write("{\n  \"schema_version\": " + std::to_string(schema_version) + ",\n  \"exported_at_unix_ms\": " +
                std::to_string(exported_at) + ",\n  \"tables\": {");
  }
  void begin_table(const std::string& name) {
    sink_.write(tables_ == 0 ? "\n    " : ",\n    ");
    ++tables_;
    serializer_.dump(ojson(name), false, false, 0);
    sink_.write(": [");
    rows_ = 0;
  }
  void row(const ojson& row) {
    sink_.write(rows_ == 0 ? "\n      " : ",\n      ");
    ++rows_;
    serializer_.dump(row, true, false, 2, 6);
  }
  void end_table() { sink_.write(rows_ == 0 ? "]" : "\n    ]"); }
  // Ends `tables`; then the pictures member when there are pictures to carry, and the payload.
  void finish(const std::vector<std::pair<std::string, std::string>>& pictures) {
    sink_.write(tables_ == 0 ? "}" : "\n  }");
    if (!pictures.empty()) {
      sink_.write(",\n  \"");
      sink_.write(kPicturesMember);
      sink_.write("\": {");
      bool first = true;
      for (const auto& [hash, data_url] : pictures) {
        sink_.write(first ? "\n    \"" : ",\n    \"");
        first = false;
        sink_.write(hash);
        sink_.write("\": ");
        serializer_.dump(ojson(data_url), false, false, 0);
      }
      sink_.write("\n  }");
    }
    sink_.write("\n}");
  }

 private:
  Sink& sink_;
  nlohmann::detail::serializer<ojson> serializer_;
  std::size_t tables_ = 0;
  std::size_t rows_ = 0;
};

// Which pictures a backup carries and where: the first picture column of the file that names a
// picture carries its data URL, later ones its address; pictures that only other rows name (a sale
// line's add-on, a kiosk receipt) go once into the pictures member.
class PictureCarrier {
 public:
  explicit PictureCarrier(db::Connection& conn) : conn_(conn) {}
  // The column's text with the pictures not yet carried expanded to their data URLs.
  std::optional<std::string> expand(PictureHolder holder, const std::string& text) {
    auto out = expand_pictures_of(conn_, holder, text, [&](const std::string& hash) {
      return carried_.insert(hash).second;
    });
    note_named(out ? *out : text);
    return out;
  }
  // A text of any other column: the pictures it names are carried.
  void note_named(std::string_view text) {
    if (text.find("pictures") == std::string_view::npos) return;
    for (auto& hash : picture_hashes_named_in(text)) named_.insert(std::move(hash));
  }
  // The pictures named but not carried by a picture column, that the picture table holds.
  std::vector<std::pair<std::string, std::string>> rest() {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& hash : named_) {
      if (carried_.count(hash)) continue;
      if (auto data_url = find_picture(conn_, hash)) out.emplace_back(hash, std::move(*data_url));
    }
    return out;
  }

 private:
  db::Connection& conn_;
  std::set<std::string> carried_;
  std::set<std::string> named_;
};

void write_payload(db::Connection& conn, Sink& sink, std::int64_t schema_version, std::uint64_t exported_at,
                   ProgressScope& progress) {
  PayloadWriter writer(sink, schema_version, exported_at);
  PictureCarrier pictures(conn);
  std::vector<std::string> names = backup::backup_tables();
  std::sort(names.begin(), names.end());
  std::uint64_t done = 0;
  for (const auto& table : names) {
    std::vector<std::string> columns = backup::table_columns(conn, table);
    if (table == "store_settings") {
      const auto& keep = backup::exported_store_columns();
      std::erase_if(columns, [&](const std::string& c) { return std::find(keep.begin(), keep.end(), c) == keep.end(); });
    }
    // The picture columns of this table.
    std::vector<std::pair<std::string, PictureHolder>> picture_columns;
    for (const auto& [t, column, holder] : kPictureColumns) {
      if (table == t) picture_columns.emplace_back(column, holder);
    }
    writer.begin_table(table);
    backup::for_each_row(conn, table, columns, [&](ojson& row) {
      for (auto it = row.begin(); it != row.end(); ++it) {
        if (!it.value().is_string()) continue;
        const std::string& text = it.value().get_ref<const std::string&>();
        auto holder = std::find_if(picture_columns.begin(), picture_columns.end(),
                                   [&](const auto& c) { return c.first == it.key(); });
        if (holder == picture_columns.end()) {
          pictures.note_named(text);
        } else if (auto expanded = pictures.expand(holder->second, text); expanded && *expanded != text) {
          it.value() = std::move(*expanded);
        }
      }
      writer.row(row);
      if (++done % 1024 == 0) progress.done(done);
    });
    writer.end_table();
    progress.done(done);
  }
  writer.finish(pictures.rest());
}

}  // namespace

BackupFileInfo export_backup(db::Connection& conn, const fs::path& data_dir, bool secure) {
  const fs::path dir = ensure_backup_folder(data_dir);
  remove_export_leftovers(dir);
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  if (since_epoch.count() < 0) throw CommandError("second time provided was later than self");
  std::uint64_t exported_at =
      static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count());

  // Every read below sees the database of one moment; writes of others go on meanwhile.
  backup::ReadSnapshot snapshot(conn);
  const std::int64_t schema_version = backup::read_schema_version(conn);
  std::string key;
  if (secure) {
    key = backup::read_account_token(conn);
    if (key.empty()) throw CommandError("Secure backup requires a linked business account.");
  }
  std::uint64_t total_rows = 0;
  for (const auto& table : backup::backup_tables()) total_rows += backup::count_rows(conn, table);
  ProgressScope progress("export", "writing", total_rows);

  auto name_for = [&](std::uint64_t at) {
    return secure ? "korvane-secure-backup-" + std::to_string(at) + ".kvx"
                  : "korvane-backup-" + std::to_string(at) + ".json";
  };
  // Never replace an existing backup: a taken name moves the export on by one millisecond, so the
  // name and the content still carry the same time.
  for (;; ++exported_at) {
    const fs::path target = dir / name_for(exported_at);
    if (name_taken(target)) continue;
    auto [fd, tmp] = create_temp_file(dir);
    try {
      FileSink file(fd, target);
      if (secure) {
        file.write("{\n  \"version\": 1,\n  \"mode\": \"secure\",\n  \"account_key_hint\": \"" + backup_key_hint(key) +
                   "\",\n  \"payload_hex\": \"");
        SecureSink plain(file, key);
        write_payload(conn, plain, schema_version, exported_at, progress);
        plain.finish();
        file.write("\"\n}");
      } else {
        write_payload(conn, file, schema_version, exported_at, progress);
      }
      file.finish();
      if (::fsync(fd) != 0) fail_file_system(std::error_code(errno, std::system_category()), target);
      const int closed = ::close(fd);
      fd = -1;
      if (closed != 0) fail_file_system(std::error_code(errno, std::system_category()), target);
    } catch (...) {
      if (fd >= 0) ::close(fd);
      ::unlink(tmp.c_str());
      throw;
    }
    if (publish_file(tmp, target)) return backup_file_info(target);
  }
}

}  // namespace korvane
