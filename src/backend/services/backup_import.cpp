// The import: a backup file read as a stream and checked whole, then written in one transaction.
#include <array>
#include <cmath>
#include <cstring>
#include <istream>
#include <limits>
#include <streambuf>

#include "backend/repositories/backup.hpp"
#include "backend/repositories/pictures.hpp"
#include "backend/services/backup_file_io.hpp"
#include "backend/services/backup_progress.hpp"
#include "backend/services/backup_scramble.hpp"
#include "backend/services/backup_service.hpp"
#include "backend/services/backup_texts.hpp"
#include "lib/picture_address.hpp"
#include "lib/text.hpp"

namespace korvane {

using namespace backup_detail;

namespace {

using File = CheckedBackup::File;

// ---- positions in a text read as a stream ----

// Follows the lines of a text fed in pieces, so that a byte offset can be named as " at line L
// column C" (columns count bytes from 1; the offset of the end of the text names the last column).
class TextPosition {
 public:
  void feed(const char* p, std::size_t n) {
    chunk_ = std::string_view(p, n);
    chunk_start_ = total_;
    chunk_lines_ = lines_;
    chunk_line_start_ = line_start_;
    for (const char* at = p; (at = static_cast<const char*>(std::memchr(at, '\n', n - (at - p)))) != nullptr; ++at) {
      ++lines_;
      line_start_ = total_ + static_cast<std::uint64_t>(at - p) + 1;
    }
    // The last byte that is not white space, for errors named at the end of the value.
    for (std::size_t k = n; k > 0; --k) {
      if (is_json_space(p[k - 1])) continue;
      const std::uint64_t offset = total_ + k - 1;
      std::uint64_t line = lines_;
      std::uint64_t start = line_start_;
      if (start > offset) {  // newlines follow it in this piece
        line = chunk_lines_;
        start = chunk_line_start_;
        for (std::size_t i = 0; i < k - 1; ++i) {
          if (p[i] == '\n') {
            ++line;
            start = chunk_start_ + i + 1;
          }
        }
      }
      last_text_ = " at line " + std::to_string(line + 1) + " column " + std::to_string(offset - start + 1);
      break;
    }
    total_ += n;
  }
  std::uint64_t total() const { return total_; }
  // The position of the last byte that is not white space ("line 1 column 0" for none).
  std::string end_of_value() const { return last_text_.empty() ? " at line 1 column 0" : last_text_; }
  // The position of the byte at `offset`, which lies in the last piece fed (or at its end).
  std::string at(std::uint64_t offset) const {
    if (offset < chunk_start_) offset = chunk_start_;
    std::uint64_t line = chunk_lines_;
    std::uint64_t start = chunk_line_start_;
    const std::uint64_t upto = std::min<std::uint64_t>(offset, total_) - chunk_start_;
    for (std::uint64_t i = 0; i < upto; ++i) {
      if (chunk_[i] == '\n') {
        ++line;
        start = chunk_start_ + i + 1;
      }
    }
    std::uint64_t column = offset - start;
    if (offset < total_ && chunk_[offset - chunk_start_] != '\n') ++column;
    return " at line " + std::to_string(line + 1) + " column " + std::to_string(column);
  }

 private:
  std::uint64_t total_ = 0;
  std::uint64_t lines_ = 0;
  std::uint64_t line_start_ = 0;
  std::string_view chunk_;
  std::uint64_t chunk_start_ = 0;
  std::uint64_t chunk_lines_ = 0;
  std::uint64_t chunk_line_start_ = 0;
  std::string last_text_;
};

// Checks UTF-8 fed in pieces.
class Utf8Check {
 public:
  void feed(const char* p, std::size_t n) {
    if (bad_) return;
    for (std::size_t i = 0; i < n; ++i) {
      const auto c = static_cast<unsigned char>(p[i]);
      if (need_ == 0) {
        if (c < 0x80) continue;
        lo_ = 0x80;
        hi_ = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) need_ = 1;
        else if (c == 0xE0) need_ = 2, lo_ = 0xA0;
        else if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) need_ = 2;
        else if (c == 0xED) need_ = 2, hi_ = 0x9F;
        else if (c == 0xF0) need_ = 3, lo_ = 0x90;
        else if (c >= 0xF1 && c <= 0xF3) need_ = 3;
        else if (c == 0xF4) need_ = 3, hi_ = 0x8F;
        else {
          bad_ = true;
          return;
        }
      } else {
        if (c < lo_ || c > hi_) {
          bad_ = true;
          return;
        }
        lo_ = 0x80;
        hi_ = 0xBF;
        --need_;
      }
    }
  }
  bool valid() const { return !bad_ && need_ == 0; }

 private:
  int need_ = 0;
  unsigned char lo_ = 0x80, hi_ = 0xBF;
  bool bad_ = false;
};

// The text of a JSON string's body (escapes and UTF-8) read as hexadecimal digits with white space
// around them: the `payload_hex` of a secure file, fed in pieces. Validates, or hands out the bytes.
class HexBody {
 public:
  // Feeds raw bytes of the string's body (between its quotes); decoded bytes are appended to `out`
  // when it is given.
  void feed(const char* p, std::size_t n, std::string* out) {
    std::size_t i = 0;
    if (out) out->reserve(out->size() + n / 2 + 1);
    for (;;) {
      // The usual text: a run of digits, read a pair at a time.
      if (escape_ == 0 && utf8_need_ == 0 && !trailing_) {
        if (digits_ % 2 == 1 && i < n && digit(p[i]) >= 0) take_digit(digit(p[i++]), out);
        if (out) {
          const std::size_t start = out->size();
          out->resize(start + (n - i) / 2);
          char* w = out->data() + start;
          int hi = 0, lo = 0;
          while (i + 1 < n && (hi = digit(p[i])) >= 0 && (lo = digit(p[i + 1])) >= 0) {
            *w++ = static_cast<char>((hi << 4) | lo);
            i += 2;
            digits_ += 2;
          }
          out->resize(static_cast<std::size_t>(w - out->data()));
        } else {
          while (i < n && digit(p[i]) >= 0) {
            ++i;
            ++digits_;
          }
        }
      }
      if (i >= n) return;
      const char c = p[i++];
      if (escape_ == 0 && utf8_need_ == 0) {
        const int d = digit(c);
        if (d >= 0) {
          take_digit(d, out);
          continue;
        }
        if (c == '\\') {
          escape_ = 1;
          continue;
        }
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x80) {
          code_point(u, out);
        } else if (u >= 0xC0 && u < 0xF8) {
          utf8_need_ = u >= 0xF0 ? 3 : u >= 0xE0 ? 2 : 1;
          utf8_value_ = u & (0x3F >> utf8_need_);
        } else {
          bad_ = true;
        }
        continue;
      }
      if (utf8_need_ > 0) {
        utf8_value_ = (utf8_value_ << 6) | (static_cast<unsigned char>(c) & 0x3F);
        if (--utf8_need_ == 0) code_point(utf8_value_, out);
        continue;
      }
      if (escape_ == 1) {
        escape_ = 0;
        switch (c) {
          case 'n': code_point('\n', out); break;
          case 't': code_point('\t', out); break;
          case 'r': code_point('\r', out); break;
          case 'b': code_point('\b', out); break;
          case 'f': code_point('\f', out); break;
          case '"': case '\\': case '/': code_point(static_cast<unsigned char>(c), out); break;
          case 'u': escape_ = 2; unicode_ = 0; break;
          default: bad_ = true;
        }
        continue;
      }
      // \uXXXX: escape_ counts 2..5 for the four digits.
      const int d = digit(c);
      if (d < 0) {
        bad_ = true;
        escape_ = 0;
        continue;
      }
      unicode_ = (unicode_ << 4) | static_cast<std::uint32_t>(d);
      if (++escape_ == 6) {
        escape_ = 0;
        code_point(unicode_, out);
      }
    }
  }
  // After the whole body: whether it was white space, an even number of hexadecimal digits, white space.
  bool valid() const { return !bad_ && escape_ == 0 && utf8_need_ == 0 && digits_ % 2 == 0; }

 private:
  static int digit(char c) {
    static const auto table = [] {
      std::array<signed char, 256> t{};
      t.fill(-1);
      for (int d = 0; d < 10; ++d) t['0' + d] = static_cast<signed char>(d);
      for (int d = 0; d < 6; ++d) t['a' + d] = t['A' + d] = static_cast<signed char>(10 + d);
      return t;
    }();
    return table[static_cast<unsigned char>(c)];
  }
  static bool is_unicode_space(std::uint32_t c) {
    return (c >= 9 && c <= 13) || c == 32 || c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
           c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
  }
  void take_digit(int d, std::string* out) {
    if (trailing_) bad_ = true;
    if (digits_++ % 2 == 0) {
      high_ = d;
    } else if (out) {
      out->push_back(static_cast<char>((high_ << 4) | d));
    }
  }
  void code_point(std::uint32_t c, std::string* out) {
    if (c < 0x80 && digit(static_cast<char>(c)) >= 0) {
      take_digit(digit(static_cast<char>(c)), out);
    } else if (is_unicode_space(c)) {
      if (digits_ > 0) trailing_ = true;
    } else {
      bad_ = true;
    }
  }
  int escape_ = 0;
  std::uint32_t unicode_ = 0;
  int utf8_need_ = 0;
  std::uint32_t utf8_value_ = 0;
  int high_ = 0;
  std::uint64_t digits_ = 0;
  bool trailing_ = false;
  bool bad_ = false;
};

// The file read in pieces for the JSON reader. The body of a top-level `payload_hex` string (the
// scrambled payload of a secure file, which may be gigabytes) is not handed on: the reader sees an
// empty string there, and the body is checked as hexadecimal text on the way.
class FileBuf : public std::streambuf {
 public:
  FileBuf(const File& f, std::function<void(std::uint64_t)> progress) : f_(f), progress_(std::move(progress)) {}

  TextPosition position;
  Utf8Check utf8;
  bool hex_found = false, hex_valid = false;
  std::uint64_t hex_begin = 0, hex_end = 0;

  // The position in the file of the reader's offset `offset`.
  std::string position_of(std::uint64_t offset) const {
    std::uint64_t raw = offset;
    for (const auto& [at, len] : spans_) {
      if (at <= offset) raw += len;
    }
    return position.at(raw);
  }
  std::uint64_t consumed() const { return handed_ + static_cast<std::uint64_t>(gptr() - eback()); }
  // Reads what is left, for the UTF-8 check.
  void drain() {
    while (underflow() != traits_type::eof()) setg(out_.data(), out_.data() + out_.size(), out_.data() + out_.size());
  }

 protected:
  int_type underflow() override {
    while (gptr() == egptr()) {
      handed_ += static_cast<std::uint64_t>(egptr() - eback());
      setg(nullptr, nullptr, nullptr);
      raw_.resize(kChunk);
      const std::size_t n = read_at(f_, raw_.data(), raw_.size(), raw_at_);
      if (n == 0) return traits_type::eof();
      raw_.resize(n);
      position.feed(raw_.data(), n);
      utf8.feed(raw_.data(), n);
      filter(raw_.data(), n);
      raw_at_ += n;
      if (progress_) progress_(raw_at_);
      setg(out_.data(), out_.data(), out_.data() + out_.size());
    }
    return traits_type::to_int_type(*gptr());
  }

 private:
  void filter(const char* p, std::size_t n) {
    out_.clear();
    std::size_t i = 0;
    while (i < n) {
      if (hiding_) {
        std::size_t j = i;
        for (; j < n; ++j) {
          if (hide_escape_) {
            hide_escape_ = false;
          } else if (p[j] == '\\') {
            hide_escape_ = true;
          } else if (p[j] == '"') {
            break;
          }
        }
        body_.feed(p + i, j - i, nullptr);
        if (j == n) return;
        hiding_ = false;
        hex_found = true;
        hex_valid = body_.valid();
        hex_end = raw_at_ + j;
        spans_.emplace_back(handed_total() + out_.size(), hex_end - hex_begin);
        i = j;
      }
      const char c = p[i];
      lex(c, raw_at_ + i);
      out_.push_back(c);
      ++i;
    }
  }
  std::uint64_t handed_total() const { return handed_ + 0; }

  // Just enough of JSON to find the top-level member `payload_hex` (or the fourth element of a
  // top-level array) when its value is a string.
  void lex(char c, std::uint64_t raw) {
    if (in_string_) {
      if (escape_) {
        escape_ = false;
        if (collecting_key_) key_ += '\\';
      } else if (c == '\\') {
        escape_ = true;
      } else if (c == '"') {
        in_string_ = false;
        if (collecting_key_) {
          collecting_key_ = false;
          key_done_ = true;
        }
      } else if (collecting_key_ && key_.size() < 32) {
        key_ += c;
      }
      return;
    }
    if (is_json_space(c)) return;
    if (value_pending_) {
      value_pending_ = false;
      if (c == '"' && eligible_) {
        in_string_ = true;
        hiding_ = true;
        hide_escape_ = false;
        body_ = HexBody{};
        hex_begin = raw + 1;
        return;
      }
    }
    switch (c) {
      case '"':
        in_string_ = true;
        if (depth_ == 1 && top_ == '{' && expect_key_) {
          collecting_key_ = true;
          expect_key_ = false;
          key_.clear();
        }
        break;
      case '{':
      case '[':
        if (++depth_ == 1) {
          top_ = c;
          expect_key_ = c == '{';
          index_ = 0;
          value_pending_ = c == '[';
          eligible_ = false;
        }
        break;
      case '}':
      case ']': --depth_; break;
      case ',':
        if (depth_ == 1) {
          if (top_ == '{') {
            expect_key_ = true;
          } else {
            ++index_;
            value_pending_ = true;
            eligible_ = index_ == 3;
          }
        }
        break;
      case ':':
        if (depth_ == 1 && top_ == '{') {
          value_pending_ = true;
          eligible_ = key_done_ && key_ == "payload_hex";
          key_done_ = false;
        }
        break;
      default: break;
    }
  }

  const File& f_;
  std::function<void(std::uint64_t)> progress_;
  std::string raw_;
  std::string out_;
  std::uint64_t raw_at_ = 0;
  std::uint64_t handed_ = 0;  // reader bytes handed out before the current piece
  std::vector<std::pair<std::uint64_t, std::uint64_t>> spans_;  // (reader offset, file bytes hidden there)
  bool in_string_ = false, escape_ = false, collecting_key_ = false, key_done_ = false, expect_key_ = false;
  bool value_pending_ = false, eligible_ = false, hiding_ = false, hide_escape_ = false;
  int depth_ = 0;
  char top_ = 0;
  std::uint64_t index_ = 0;
  std::string key_;
  HexBody body_;
};

// The plain text inside a secure file: its payload_hex body decoded and unscrambled, in pieces.
class PayloadBuf : public std::streambuf {
 public:
  PayloadBuf(const File& f, std::function<void(std::uint64_t)> progress)
      : f_(f), progress_(std::move(progress)), scrambler_(f.key), at_(f.hex_begin) {}
  Utf8Check utf8;
  void drain() {
    while (underflow() != traits_type::eof()) setg(out_.data(), out_.data() + out_.size(), out_.data() + out_.size());
  }

 protected:
  int_type underflow() override {
    while (gptr() == egptr()) {
      setg(nullptr, nullptr, nullptr);
      out_.clear();
      if (f_.hex_text) {
        if (text_at_ >= f_.hex_text->size()) return traits_type::eof();
        const std::size_t n = std::min(kChunk, f_.hex_text->size() - text_at_);
        body_.feed(f_.hex_text->data() + text_at_, n, &out_);
        text_at_ += n;
      } else {
        if (at_ >= f_.hex_end) return traits_type::eof();
        raw_.resize(static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, f_.hex_end - at_)));
        const std::size_t n = read_at(f_, raw_.data(), raw_.size(), at_);
        if (n == 0) return traits_type::eof();
        body_.feed(raw_.data(), n, &out_);
        at_ += n;
        if (progress_) progress_(at_);
      }
      scrambler_.apply(out_.data(), out_.size());
      utf8.feed(out_.data(), out_.size());
      setg(out_.data(), out_.data(), out_.data() + out_.size());
    }
    return traits_type::to_int_type(*gptr());
  }

 private:
  const File& f_;
  std::function<void(std::uint64_t)> progress_;
  Scrambler scrambler_;
  std::uint64_t at_;
  std::size_t text_at_ = 0;
  std::string raw_;
  std::string out_;
  HexBody body_;
};

std::string found_text(const json& v) {
  if (v.is_string() && v.get_ref<const std::string&>().size() > 40)
    return "a string of " + std::to_string(v.get_ref<const std::string&>().size()) + " bytes";
  return describe_value(v);
}

// What is wrong with a value for its column, or "" when it fits: the column's declared type (an
// integer, a number, or a text, which may also be given as an array or object) and its range. A
// column without one of these types takes any value. Null passes here: a NOT NULL column refuses it
// with the database's own message when the row is written, and the whole import is rolled back.
std::string value_problem(const backup::ColumnInfo& column, const json& v) {
  if (v.is_null()) return "";
  const std::string& type = column.type;
  if (type.find("INT") != std::string::npos) {
    if (v.is_boolean()) return "";
    if (!v.is_number_integer()) return "expected an integer, found " + found_text(v);
    std::int64_t low = std::numeric_limits<std::int32_t>::min();
    std::int64_t high = std::numeric_limits<std::int32_t>::max();
    if (column.primary_key) {
      low = 1;
      high = kMaxImportedId;
    } else if (column.name.ends_with("_id")) {
      low = 0;
      high = kMaxImportedId;
    }
    // Non-negative integers are read as unsigned and may lie beyond the signed range.
    const bool in_range =
        v.is_number_unsigned()
            ? v.get<std::uint64_t>() <= static_cast<std::uint64_t>(high) && v.get<std::int64_t>() >= low
            : v.get<std::int64_t>() >= low && v.get<std::int64_t>() <= high;
    if (!in_range) return v.dump() + " is out of range (" + std::to_string(low) + " to " + std::to_string(high) + ")";
    return "";
  }
  if (type.find("REAL") != std::string::npos || type.find("FLOA") != std::string::npos ||
      type.find("DOUB") != std::string::npos) {
    if (!v.is_number()) return "expected a number, found " + found_text(v);
    const double d = v.get<double>();
    if (!std::isfinite(d) || std::fabs(d) > kMaxImportedMagnitude) return found_text(v) + " is out of range";
    return "";
  }
  if (type.find("TEXT") != std::string::npos || type.find("CHAR") != std::string::npos ||
      type.find("CLOB") != std::string::npos) {
    if (v.is_string() || v.is_object() || v.is_array()) return "";
    return "expected a text, found " + found_text(v);
  }
  return "";
}

std::string invalid_type(const json& v, const std::string& expected) {
  return "invalid type: " + describe_value(v) + ", expected " + expected;
}

// What the reader keeps of a field of the record: how often it came and its value (containers as an
// empty one of their kind: only their kind is ever described).
struct Field {
  int count = 0;
  json value;
};

struct TableState {
  std::uint64_t occurrences = 0;
  std::uint64_t rows = 0;         // of the last occurrence
  std::string structure_problem;  // of the last occurrence
  std::string value_problem;      // of the last occurrence
};

// Reads a backup file event by event (nothing but the current row is held): the record's fields,
// each table's rows and the pictures member. Checking, it notes every problem; applying, it writes the
// rows of the tables to keep.
class BackupReader : public nlohmann::json_sax<json> {
 public:
  enum class Mode { check, apply };
  BackupReader(Mode mode, const ImportSchema& schema, std::function<std::uint64_t()> consumed)
      : mode_(mode), schema_(schema), consumed_(std::move(consumed)) {}

  // Applying: where and what to write.
  db::Connection* conn = nullptr;
  const std::map<std::string, std::uint64_t>* keep = nullptr;
  std::optional<std::int64_t> store_id;

  // What was read.
  char top_kind = 0;  // '{', '[' or 's' (a scalar)
  json top_scalar;
  std::map<std::string, Field> fields;  // object form
  std::vector<Field> elements;          // array form
  std::map<std::string, TableState> tables;
  std::string picture_problem;
  std::vector<std::pair<std::string, std::string>> pictures;  // checking: none kept; applying: stored at once
  // A reading failure: its reason, and the reader offset it names.
  std::optional<std::pair<std::string, std::uint64_t>> failure;

  bool null() override { return scalar(json(nullptr)); }
  bool boolean(bool v) override { return scalar(json(v)); }
  bool number_integer(number_integer_t v) override { return scalar(json(v)); }
  bool number_unsigned(number_unsigned_t v) override { return scalar(json(v)); }
  bool number_float(number_float_t v, const string_t&) override { return scalar(json(v)); }
  bool string(string_t& v) override { return scalar(json(std::move(v))); }
  bool binary(binary_t&) override { return scalar(json(nullptr)); }
  bool start_object(std::size_t) override { return start(true); }
  bool start_array(std::size_t) override { return start(false); }
  bool key(string_t& k) override {
    Frame& f = stack_.back();
    f.key = std::move(k);
    if (f.role == Role::top) fields[f.key].count += 1;
    return true;
  }
  bool end_object() override { return end(); }
  bool end_array() override { return end(); }
  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& e) override {
    const std::string what = e.what();
    std::string reason;
    if (what.find("unexpected end of input") != std::string::npos) {
      reason = "EOF while parsing a value";
    } else if (what.find("expected end of input") != std::string::npos) {
      reason = "trailing characters";
    } else {
      // The parser's own description follows "column N: "; the text it last read is left out (it may
      // be a whole picture).
      const auto colon = what.find(": ");
      reason = colon == std::string::npos ? what : what.substr(colon + 2);
      if (const auto last = reason.find("; last read"); last != std::string::npos) reason.erase(last);
    }
    failure.emplace(reason, position > 0 ? position - 1 : 0);
    return false;
  }

 private:
  enum class Role { top, tables, rows, row, build, pictures, skip };
  struct Frame {
    Role role;
    bool is_object;
    std::uint64_t index = 0;  // elements so far (arrays)
    std::string key;          // the last key (objects)
  };

  // The field a value at the top level stands for, or null.
  Field* top_field(Frame& f) {
    if (f.is_object) return &fields[f.key];
    if (elements.size() <= f.index) elements.resize(f.index + 1);
    return &elements[f.index];
  }

  void begin_table(const std::string& name) {
    table_ = &tables[name];
    table_name_ = name;
    table_->occurrences += 1;
    table_->rows = 0;
    table_->structure_problem.clear();
    table_->value_problem.clear();
    const auto columns = schema_.columns.find(name);
    local_ = columns == schema_.columns.end() ? nullptr : &columns->second;
    writing_ = mode_ == Mode::apply && local_ && keep && keep->count(name) && keep->at(name) == table_->occurrences;
  }

  bool scalar(json v) {
    if (stack_.empty()) {
      top_kind = 's';
      top_scalar = std::move(v);
      return true;
    }
    Frame& f = stack_.back();
    switch (f.role) {
      case Role::top: {
        Field* field = top_field(f);
        field->value = std::move(v);
        if (!f.is_object) field->count = 1;
        break;
      }
      case Role::tables:
        begin_table(f.key);
        note_structure(invalid_type(v, "a sequence"));
        break;
      case Role::rows: note_structure(invalid_type(v, "a map")); break;
      case Role::row: row_[f.key] = std::move(v); break;
      case Role::build: add_built(f, std::move(v)); break;
      case Role::pictures: picture(f.key, v); break;
      case Role::skip: break;
    }
    ++f.index;
    return true;
  }

  bool start(bool is_object) {
    if (stack_.size() + 1 > static_cast<std::size_t>(kMaxNesting)) {
      failure.emplace("recursion limit exceeded", consumed_() - 1);
      return false;
    }
    if (stack_.empty()) {
      top_kind = is_object ? '{' : '[';
      stack_.push_back(Frame{Role::top, is_object, 0, {}});
      return true;
    }
    Frame& f = stack_.back();
    Role role = Role::skip;
    switch (f.role) {
      case Role::top: {
        Field* field = top_field(f);
        field->value = is_object ? json::object() : json::array();
        if (!f.is_object) field->count = 1;
        const bool is_tables = f.is_object ? f.key == "tables" : f.index == 2;
        if (is_tables && is_object) role = Role::tables;
        if (f.is_object && f.key == kPicturesMember && is_object) role = Role::pictures;
        break;
      }
      case Role::tables:
        begin_table(f.key);
        if (is_object) note_structure(invalid_type(json::object(), "a sequence"));
        else role = Role::rows;
        break;
      case Role::rows:
        if (is_object) {
          role = Role::row;
          row_ = json::object();
        } else {
          note_structure(invalid_type(json::array(), "a map"));
        }
        break;
      case Role::row:
        role = Role::build;
        built_ = is_object ? json::object() : json::array();
        built_key_ = f.key;
        building_ = {&built_};
        break;
      case Role::build:
        role = Role::build;
        building_.push_back(&add_built(f, is_object ? json::object() : json::array()));
        break;
      case Role::pictures:
        note_picture_problem(f.key);
        break;
      case Role::skip: break;
    }
    ++f.index;
    stack_.push_back(Frame{role, is_object, 0, {}});
    return true;
  }

  bool end() {
    const Frame f = std::move(stack_.back());
    stack_.pop_back();
    if (f.role == Role::row) {
      finish_row();
    } else if (f.role == Role::build) {
      building_.pop_back();
      if (building_.empty()) row_[built_key_] = std::move(built_);
    }
    return true;
  }

  json& add_built(Frame& f, json v) {
    json& into = *building_.back();
    if (into.is_object()) return into[f.key] = std::move(v);
    into.push_back(std::move(v));
    return into.back();
  }

  void note_structure(const std::string& problem) {
    if (table_->structure_problem.empty()) table_->structure_problem = problem;
  }
  void note_picture_problem(const std::string& hash) {
    if (picture_problem.empty())
      picture_problem = "Invalid import data. Picture `" + hash.substr(0, 80) + "` does not match its address.";
  }

  void picture(const std::string& hash, const json& v) {
    if (!v.is_string() || !pictures::is_data_url(v.get_ref<const std::string&>()) ||
        pictures::hash_of(v.get_ref<const std::string&>()) != hash) {
      note_picture_problem(hash);
      return;
    }
    if (mode_ == Mode::apply) store_picture_list(*conn, json::array({v}).dump());
  }

  void finish_row() {
    table_->rows += 1;
    if (!local_) return;  // not a backup table: ignored
    const bool is_store = table_name_ == "store_settings";
    // The row's keys that are columns of the local table, in ascending byte order; names come from
    // the local table, never from the file.
    chosen_.clear();
    for (const auto& c : *local_) {
      if (!row_.contains(c.name)) continue;
      if (is_store && !backup::is_importable_store_column(c.name)) continue;
      chosen_.push_back(&c);
    }
    std::sort(chosen_.begin(), chosen_.end(), [](auto* a, auto* b) { return a->name < b->name; });
    if (chosen_.empty()) return;
    if (!is_store && chosen_.size() == 1 && chosen_[0]->name == "id") return;
    if (mode_ == Mode::check) {
      if (!table_->value_problem.empty()) return;
      for (const auto* c : chosen_) {
        const std::string problem = value_problem(*c, row_.at(c->name));
        if (!problem.empty()) {
          table_->value_problem = "Invalid import data. Table `" + table_name_ + "`, row " +
                                  std::to_string(table_->rows) + ", column `" + c->name + "`: " + problem + ".";
          return;
        }
      }
      return;
    }
    if (!writing_ || (is_store && !store_id)) return;
    write_row(is_store);
  }

  void write_row(bool is_store) {
    values_.clear();
    for (const auto* c : chosen_) {
      json& v = row_.at(c->name);
      // Data URLs of the picture columns go to the picture table here, and the row keeps their address.
      if (v.is_string() && v.get_ref<const std::string&>().find("data:") != std::string::npos) {
        for (const auto& [t, column, holder] : kPictureColumns) {
          if (table_name_ != t || c->name != column) continue;
          if (auto stored = store_pictures_of(*conn, holder, v.get_ref<const std::string&>())) v = std::move(*stored);
        }
      }
      values_.push_back(&v);
    }
    if (!writer_) writer_ = std::make_unique<backup::RowWriter>(*conn);
    if (is_store) {
      writer_->update_store(*store_id, chosen_, values_);
    } else {
      writer_->insert(table_name_, chosen_, values_);
    }
  }

  Mode mode_;
  const ImportSchema& schema_;
  std::function<std::uint64_t()> consumed_;
  std::vector<Frame> stack_;
  TableState* table_ = nullptr;
  std::string table_name_;
  const std::vector<backup::ColumnInfo>* local_ = nullptr;
  bool writing_ = false;
  json row_;
  json built_;
  std::string built_key_;
  std::vector<json*> building_;
  std::vector<const backup::ColumnInfo*> chosen_;
  std::vector<const json*> values_;
  std::unique_ptr<backup::RowWriter> writer_;
};

// The fields of a record read from its object form (by key) or its array form (in field order);
// none when they read, else the reason.
std::optional<std::string> record_fields(const BackupReader& r, const std::string& name,
                                         const std::vector<const char*>& keys, std::vector<const json*>& out) {
  if (r.top_kind == '{') {
    for (const char* k : keys) {
      auto it = r.fields.find(k);
      if (it != r.fields.end() && it->second.count > 1) return std::string("duplicate field `") + k + "`";
    }
    for (const char* k : keys) {
      auto it = r.fields.find(k);
      if (it == r.fields.end()) return std::string("missing field `") + k + "`";
      out.push_back(&it->second.value);
    }
    return std::nullopt;
  }
  if (r.top_kind == '[') {
    const std::size_t n = r.elements.size();
    if (n < keys.size()) {
      return "invalid length " + std::to_string(n) + ", expected struct " + name + " with " +
             std::to_string(keys.size()) + " elements";
    }
    if (n > keys.size()) return "invalid length " + std::to_string(n) + ", expected fewer elements in array";
    for (const auto& e : r.elements) out.push_back(&e.value);
    return std::nullopt;
  }
  return "invalid type: " + describe_value(r.top_scalar) + ", expected struct " + name;
}

std::optional<std::string> unsigned_problem(const json& v, std::uint64_t max, const char* expected) {
  if (v.is_number_unsigned()) {
    if (v.get<std::uint64_t>() > max) return "invalid value: " + describe_value(v) + ", expected " + expected;
    return std::nullopt;
  }
  if (v.is_number_integer()) return "invalid value: " + describe_value(v) + ", expected " + expected;
  return invalid_type(v, expected);
}

// Why the text read is not a BackupPayload, or "" when it is one.
std::string payload_problem(const BackupReader& r) {
  std::vector<const json*> f;
  if (auto p = record_fields(r, "BackupPayload", {"schema_version", "exported_at_unix_ms", "tables"}, f)) return *p;
  try {
    read_i64(*f[0]);
  } catch (const DecodeError& e) {
    return e.what();
  }
  if (auto p = unsigned_problem(*f[1], std::numeric_limits<std::uint64_t>::max(), "u128")) return *p;
  if (!f[2]->is_object()) return invalid_type(*f[2], "a map");
  for (const auto& [name, table] : r.tables) {
    if (!table.structure_problem.empty()) return table.structure_problem;
  }
  return "";
}

struct Envelope {
  std::string mode;
  std::string account_key_hint;
  std::string payload_hex;  // empty when its body was read from the file instead
};

// Why the text read is not a SecureBackupEnvelope, or "" when it is one (then `out` holds it).
std::string envelope_problem(const BackupReader& r, Envelope& out) {
  std::vector<const json*> f;
  if (auto p = record_fields(r, "SecureBackupEnvelope", {"version", "mode", "account_key_hint", "payload_hex"}, f))
    return *p;
  if (auto p = unsigned_problem(*f[0], 255, "u8")) return *p;
  for (std::size_t i = 1; i < 4; ++i) {
    if (!f[i]->is_string()) return invalid_type(*f[i], "a string");
  }
  out = Envelope{f[1]->get<std::string>(), f[2]->get<std::string>(), f[3]->get<std::string>()};
  return "";
}

bool parse_stream(std::streambuf& buf, BackupReader& reader) {
  std::istream in(&buf);
  const bool parsed = json::sax_parse(in, &reader, json::input_format_t::json, true);
  return parsed && !reader.failure;
}

// The counts of the file and the occurrence of each backup table to keep (the last, as a table named
// twice keeps its last rows); refuses the file on the first value that does not fit its column.
CheckedBackup finish_check(std::shared_ptr<File> file, const BackupReader& reader) {
  CheckedBackup out;
  out.result.file_path = file->path;
  std::string problem;
  for (const auto& table : backup::backup_tables()) {
    auto it = reader.tables.find(table);
    if (it == reader.tables.end()) continue;
    out.result.imported_tables += 1;
    out.result.imported_rows += it->second.rows;
    file->final_occurrence[table] = it->second.occurrences;
    if (problem.empty()) problem = it->second.value_problem;
  }
  if (!problem.empty()) throw CommandError(problem);
  if (!reader.picture_problem.empty()) throw CommandError(reader.picture_problem);
  out.file = std::move(file);
  return out;
}

}  // namespace

ojson backup_import_result_to_json(const BackupImportResult& r) {
  ojson out = ojson::object();
  out["file_path"] = r.file_path;
  out["imported_tables"] = r.imported_tables;
  out["imported_rows"] = r.imported_rows;
  return out;
}

ImportSchema read_import_schema(db::Connection& conn) {
  ImportSchema schema;
  try {
    schema.token = backup::read_account_token(conn);
  } catch (const db::DbError& e) {
    if (std::string(e.what()) != db::kNoRows) throw;
  }
  for (const auto& table : backup::backup_tables()) schema.columns[table] = backup::table_column_info(conn, table);
  return schema;
}

CheckedBackup check_backup_file(const std::string& path, const ImportSchema& schema) {
  auto file = std::make_shared<File>();
  file->path = path;
  file->schema = schema;
  open_backup_file(*file);
  const auto size = static_cast<std::uint64_t>(file->st.st_size);
  ProgressScope progress("import", "checking", size);

  FileBuf buf(*file, [&](std::uint64_t at) { progress.done(at); });
  BackupReader reader(BackupReader::Mode::check, file->schema, [&] { return buf.consumed(); });
  const bool parsed = parse_stream(buf, reader);
  // Named where the reader stopped; told only when the whole file is UTF-8.
  const std::string failure = parsed ? std::string()
                              : reader.failure ? reader.failure->first + buf.position_of(reader.failure->second)
                                               : "EOF while parsing a value" + buf.position.end_of_value();
  buf.drain();
  if (!buf.utf8.valid())
    throw CommandError("stream did not contain valid UTF-8 (path: " + text::to_valid_utf8(path) + ")");
  if (!parsed) throw CommandError(failure);

  Envelope envelope;
  if (!envelope_problem(reader, envelope).empty()) {
    const std::string problem = payload_problem(reader);
    if (!problem.empty()) throw CommandError(problem + buf.position.end_of_value());
    return finish_check(std::move(file), reader);
  }

  // A secure file: the key first, then the payload inside.
  if (text::to_lower_ascii(envelope.mode) != "secure") throw CommandError("Unsupported secure backup format.");
  if (!schema.token) throw db::DbError(db::kNoRows);
  const std::string& key = *schema.token;
  if (key.empty() || backup_key_hint(key) != envelope.account_key_hint) throw CommandError(kKeyMismatch);
  if (buf.hex_found) {
    if (!buf.hex_valid) throw CommandError(kBadPayload);
    file->hex_begin = buf.hex_begin;
    file->hex_end = buf.hex_end;
  } else {
    HexBody body;
    // The member's name was spelled with escapes: its text was read as it is (unescaped already).
    std::string escaped = json(envelope.payload_hex).dump();
    body.feed(escaped.data() + 1, escaped.size() - 2, nullptr);
    if (!body.valid()) throw CommandError(kBadPayload);
    file->hex_text = escaped.substr(1, escaped.size() - 2);
  }
  file->secure = true;
  file->key = key;
  PayloadBuf payload(*file, [&](std::uint64_t at) { progress.done(at); });
  BackupReader inner(BackupReader::Mode::check, file->schema, [] { return std::uint64_t{1}; });
  const bool inner_parsed = parse_stream(payload, inner);
  payload.drain();
  if (!inner_parsed || !payload.utf8.valid() || !payload_problem(inner).empty()) throw CommandError(kKeyMismatch);
  return finish_check(std::move(file), inner);
}

BackupImportResult apply_backup_import(db::Connection& conn, const CheckedBackup& checked) {
  const File& f = *checked.file;
  struct stat now {};
  if (::fstat(f.fd, &now) != 0 || now.st_size != f.st.st_size || now.st_mtim.tv_sec != f.st.st_mtim.tv_sec ||
      now.st_mtim.tv_nsec != f.st.st_mtim.tv_nsec)
    throw CommandError(kChanged);
  std::optional<db::Transaction> tx;
  if (!conn.in_transaction()) tx.emplace(conn);
  const std::uint64_t total = f.secure ? f.hex_end : static_cast<std::uint64_t>(f.st.st_size);
  ProgressScope progress("import", "restoring", total);

  const auto& order = backup::backup_tables();
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    if (*it != "store_settings" && f.final_occurrence.count(*it)) backup::clear_table(conn, *it);
  }
  BackupReader reader(BackupReader::Mode::apply, f.schema, [] { return std::uint64_t{1}; });
  reader.conn = &conn;
  reader.keep = &f.final_occurrence;
  if (f.final_occurrence.count("store_settings")) reader.store_id = backup::store_row_id(conn);
  auto report = [&](std::uint64_t at) { progress.done(at); };
  bool parsed = false;
  if (f.secure) {
    PayloadBuf payload(f, report);
    parsed = parse_stream(payload, reader);
  } else {
    FileBuf buf(f, report);
    parsed = parse_stream(buf, reader);
  }
  if (!parsed) throw CommandError(kChanged);
  if (f.final_occurrence.count("sales_transactions")) backup::release_requests_of_replaced_sales(conn);
  // Data URLs the rows still hold (a screensaver given as an object) move to the picture table, as
  // those of an older database do at open.
  move_stored_pictures(conn);
  if (tx) tx->commit();
  return checked.result;
}

}  // namespace korvane
