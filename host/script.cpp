/*
 * Parses a script line by line, once whole to collect errors and again whenever a statement is
 * asked for. A line passes through ParseStatement, which splits it into words and hands them to
 * ParseLine; that picks the statement by its first word and turns the rest into operands. Each
 * step returns false with a reason, which the constructor stores with the line number. Only the
 * text and the places of good statements are kept, so the text must not change after construction.
 */
#include "host/script.h"

#include <cctype>
#include <string_view>
#include <utility>

#include "platform/com/c_locale.h"

namespace host {

namespace {

bool IsIdentifier(const std::string& word) {
  if (word.empty() || !(std::isalpha(static_cast<unsigned char>(word[0])) || word[0] == '_')) return false;
  for (char c : word)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
  return true;
}

// Splits a line into words; "quoted strings" (with \" and \\) stay one word,
// marked by a leading quote.
bool SplitWords(const std::string& line, std::vector<std::string>* words, std::string* error) {
  size_t i = 0;
  while (i < line.size()) {
    if (std::isspace(static_cast<unsigned char>(line[i]))) {
      ++i;
      continue;
    }
    // A '#' starts a comment only where a word could start; inside a word, as in a#b, it is an
    // ordinary character.
    if (line[i] == '#') break;
    std::string word;
    if (line[i] == '"') {
      // The quote mark stays in front so that later steps can tell the string "5" from the number
      // 5. It also means that no word is empty, even for "", and so word[0] can be read without a
      // check.
      word = "\"";
      ++i;
      bool closed = false;
      while (i < line.size()) {
        char c = line[i++];
        if (c == '\\' && i < line.size()) {
          char next = line[i++];
          word += next == 'n' ? '\n' : next;
        } else if (c == '"') {
          closed = true;
          break;
        } else {
          word += c;
        }
      }
      if (!closed) {
        *error = "a string is not closed";
        return false;
      }
    } else {
      while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) word += line[i++];
    }
    words->push_back(word);
  }
  return true;
}

// The order of the tests decides the kind: identifiers come before numbers, so a bare word such as
// nan is a variable. The word must not be empty.
bool ParseOperand(const std::string& word, Operand* operand, std::string* error) {
  if (word[0] == '"') {
    *operand = {Operand::Kind::Text, word.substr(1)};
    return true;
  }
  if (word[0] == '&') {
    if (!IsIdentifier(word.substr(1))) {
      *error = "'" + word + "' is not a variable reference";
      return false;
    }
    *operand = {Operand::Kind::Reference, word.substr(1)};
    return true;
  }
  if (IsIdentifier(word)) {
    *operand = {Operand::Kind::Variable, word};
    return true;
  }
  // Colours read best in hexadecimal: 0x00BBGGRR.
  if (word.size() > 2 && word.size() <= 10 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X') &&
      word.find_first_not_of("0123456789abcdefABCDEF", 2) == std::string::npos) {
    // At most eight digits are let through, so the value fits 32 bits. It is then read as signed:
    // 0x0000FF00 gives 65280 and 0xFFFFFFFF gives -1.
    const uint32_t bits = static_cast<uint32_t>(std::stoul(word.substr(2), nullptr, 16));
    *operand = {Operand::Kind::Number, word, static_cast<double>(static_cast<int32_t>(bits))};
    // Set directly, because the test used for decimal numbers would take the E of 0x1E for an
    // exponent.
    operand->integer = true;
    return true;
  }
  double value;
  if (ParseDoubleC(word, &value)) {
    *operand = {Operand::Kind::Number, word, value};
    // 3 is an integer, 3.0 and 1e3 are not; the n also rules out spellings of infinity and NaN.
    // The session passes integers as I4 if they fit and other numbers as R8.
    operand->integer = word.find_first_of(".eEnN") == std::string::npos;
    return true;
  }
  *error = "'" + word + "' is neither a number, a string nor a variable";
  return false;
}

bool ParseOperands(const std::vector<std::string>& words, size_t from, size_t to,
                   std::vector<Operand>* operands, std::string* error) {
  for (size_t i = from; i < to; ++i) {
    Operand operand;
    if (!ParseOperand(words[i], &operand, error)) return false;
    operands->push_back(operand);
  }
  return true;
}

// The count includes the statement's own first word.
bool Need(const std::vector<std::string>& words, size_t count, const char* form, std::string* error) {
  if (words.size() == count) return true;
  *error = std::string("expected: ") + form;
  return false;
}

// An optional "-> name" at the end of words; returns where the operands end.
bool SplitResult(const std::vector<std::string>& words, size_t* end, std::optional<std::string>* variable,
                 std::string* error) {
  *end = words.size();
  for (size_t i = 0; i < words.size(); ++i) {
    if (words[i] != "->") continue;
    // In "z.GetLineCount -> n" the arrow is word 1 of 3, so 1 + 2 matches the size and the
    // operands end at 1. A quoted "->" keeps its leading quote and is not taken for an arrow.
    if (i + 2 != words.size() || !IsIdentifier(words[i + 1])) {
      *error = "'->' must be followed by one variable name at the end";
      return false;
    }
    *variable = words[i + 1];
    *end = i;
  }
  return true;
}

// Needs at least one word; ParseStatement returns before this for an empty line. Keywords are
// tested first, and what is left must be a call with a dot in its first word.
bool ParseLine(const std::vector<std::string>& w, Statement* s, std::string* error) {
  const std::string& head = w[0];
  if (head == "strict") {
    s->kind = Statement::Kind::Strict;
    return Need(w, 1, "strict", error);
  }
  if (head == "new") {
    s->kind = Statement::Kind::New;
    if (!Need(w, 3, "new NAME PROGID", error)) return false;
    s->object = w[1];
    s->name = w[2];
    return IsIdentifier(s->object) || (*error = "bad object name", false);
  }
  if (head == "release") {
    s->kind = Statement::Kind::Release;
    if (!Need(w, 2, "release NAME", error)) return false;
    s->object = w[1];
    return true;
  }
  if (head == "canvas") {
    s->kind = Statement::Kind::Canvas;
    if (!Need(w, 4, "canvas NAME WIDTH HEIGHT", error)) return false;
    s->object = w[1];
    if (!IsIdentifier(s->object)) {
      *error = "bad canvas name";
      return false;
    }
    return ParseOperands(w, 2, 4, &s->operands, error);
  }
  if (head == "save") {
    s->kind = Statement::Kind::Save;
    if (!Need(w, 3, "save CANVAS PATH", error)) return false;
    s->object = w[1];
    s->name = w[2][0] == '"' ? w[2].substr(1) : w[2];
    return true;
  }
  if (head == "pixel") {
    s->kind = Statement::Kind::Pixel;
    size_t end;
    if (!SplitResult(w, &end, &s->resultVariable, error)) return false;
    // The end counts the words before the arrow, so "pixel c 10 20 -> p" gives 4, just as it does
    // without a result.
    if (end != 4) {
      *error = "expected: pixel CANVAS X Y [-> NAME]";
      return false;
    }
    s->object = w[1];
    return ParseOperands(w, 2, 4, &s->operands, error);
  }
  if (head == "on") {
    s->kind = Statement::Kind::On;
    if (w.size() < 4) {
      *error = "expected: on NAME EVENT stop N | set NAME VALUE ... | quiet";
      return false;
    }
    s->object = w[1];
    s->name = w[2];
    s->words.assign(w.begin() + 3, w.end());
    const std::string& action = s->words[0];
    if (action == "quiet" && s->words.size() == 1) return true;
    if (action == "stop" && s->words.size() == 2) return ParseOperands(s->words, 1, 2, &s->operands, error);
    // The action and its pairs make an odd count: "set a 1 b 2" has five words. The names stay in
    // words and the values go to operands, so operand i belongs to the name at words[1 + 2 * i];
    // Session::Answer relies on this.
    if (action == "set" && s->words.size() % 2 == 1 && s->words.size() >= 3) {
      for (size_t i = 1; i < s->words.size(); i += 2) {
        Operand value;
        if (!ParseOperand(s->words[i + 1], &value, error)) return false;
        value.text = value.kind == Operand::Kind::Text ? value.text : s->words[i + 1];
        s->operands.push_back(value);
      }
      return true;
    }
    *error = "an event answer is 'stop N', 'set NAME VALUE ...' or 'quiet'";
    return false;
  }
  if (head == "expect") {
    s->kind = Statement::Kind::Expect;
    if (!Need(w, 4, "expect A OP B", error)) return false;
    static const char* ops[] = {"==", "!=", "<", "<=", ">", ">=", "~="};
    bool known = false;
    for (const char* op : ops) known = known || w[2] == op;
    if (!known) {
      *error = "unknown comparison '" + w[2] + "'";
      return false;
    }
    s->name = w[2];
    // The operator stands between the two values, so they are copied side by side for
    // ParseOperands.
    std::vector<std::string> sides{w[1], w[3]};
    return ParseOperands(sides, 0, 2, &s->operands, error);
  }
  // Splits at the first dot; a second one would end up in the method name and fail the identifier
  // check.
  size_t dot = head.find('.');
  if (dot != std::string::npos && dot > 0 && dot + 1 < head.size()) {
    s->kind = Statement::Kind::Call;
    s->object = head.substr(0, dot);
    s->name = head.substr(dot + 1);
    if (!IsIdentifier(s->object) || !IsIdentifier(s->name)) {
      *error = "a call is written OBJECT.Method";
      return false;
    }
    size_t end;
    return SplitResult(w, &end, &s->resultVariable, error) && ParseOperands(w, 1, end, &s->operands, error);
  }
  *error = "unknown statement '" + head + "'";
  return false;
}

}  // namespace

namespace {

// The statement of one line: false with the reason in *error when the line
// does not parse; *empty when it holds no statement.
bool ParseStatement(std::string_view text, int number, Statement* statement, bool* empty,
                    std::string* error) {
  std::string line(text);
  // Files with CR LF line ends leave a carriage return here, since the script is cut at the line
  // feed alone.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  std::vector<std::string> words;
  if (!SplitWords(line, &words, error)) return false;
  *empty = words.empty();
  if (*empty) return true;
  *statement = Statement{};
  // The constructor passes the same Statement for each line; the reset above keeps operands or a
  // result name of an earlier line from carrying over.
  statement->line = number;
  return ParseLine(words, statement, error);
}

}  // namespace

Script::Script(std::string text, std::vector<ParseError>* errors) : text_(std::move(text)) {
  int number = 0;
  // Editors may start a UTF-8 file with a byte-order mark.
  size_t start = std::string_view(text_).starts_with("\xEF\xBB\xBF") ? 3 : 0;
  Statement statement;
  // The bound is inclusive, so empty text or text that ends in a line feed yields one last empty
  // line, which is dropped. A last line without a line feed ends at the end of the text.
  while (start <= text_.size()) {
    size_t end = text_.find('\n', start);
    if (end == std::string::npos) end = text_.size();
    ++number;
    bool empty = false;
    std::string error;
    if (!ParseStatement(std::string_view(text_).substr(start, end - start), number, &statement, &empty,
                        &error))
      errors->push_back({number, error});
    else if (!empty)
      lines_.push_back({start, static_cast<uint32_t>(end - start), number});
    start = end + 1;
  }
  lines_.shrink_to_fit();
}

Statement Script::StatementAt(size_t index) const {
  // The index counts statements, not lines, and one past the end throws. Parsing cannot fail here,
  // as the constructor stored only lines that parsed from this same text, so the result and the
  // error are ignored.
  const Line& line = lines_.at(index);
  Statement statement;
  bool empty = false;
  std::string error;
  ParseStatement(std::string_view(text_).substr(line.start, line.length), line.number, &statement, &empty,
                 &error);
  return statement;
}

}  // namespace host
