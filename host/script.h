// The script language of zarvo-host: one statement per line.
//
//   # comment
//   new z ZARVO.ZarvoCtrl.1           create a control by ProgID, name it z
//   z.Initial 3 3 1.0 0 0             call a method: numbers (0x… in hexadecimal),
//                                     "strings", variables
//   z.GetLineCount -> n               keep the result in variable n
//   z.GetCtrlPoint 0 1 &x &y &v       by-reference arguments (variables)
//   canvas c 800 600                  an image device context named c
//   save c out/map.png                write it as PNG
//   pixel c 10 20 -> p                the colour (0x00BBGGRR) of one pixel
//   on z Event stop 50                answer an event: set its by-reference I4
//                                     arguments to 1 once its first argument is 50
//   on z Event set name value ...     set by-reference arguments by name
//   on z Event quiet                  do not print the event
//   expect n == 12                    also != < <= > >= ~= (within 1e-6 relative)
//   release z                         release the control
//   strict                            a failed call ends the script
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace host {

struct Operand {
  enum class Kind { Number, Text, Variable, Reference };
  Kind kind;
  std::string text;  // the number as written, the string, or the variable's name
  double number = 0;
  bool integer = false;  // a number written without point or exponent
};

struct Statement {
  enum class Kind { New, Call, Canvas, Save, Pixel, On, Expect, Release, Strict };
  Kind kind;
  int line;
  std::string object;  // control or canvas name
  std::string name;    // method, ProgID, event, path or operator
  std::vector<Operand> operands;
  std::optional<std::string> resultVariable;
  std::vector<std::string> words;  // the words of an `on` action
};

struct ParseError {
  int line;
  std::string message;
};

// A script checked whole, kept as its text and where its statements lie in
// it: a statement is parsed again when it is asked for, so a script of
// millions of calls costs little more than its text.
class Script {
 public:
  // Parses text whole; every line that does not parse is reported in
  // *errors.
  Script(std::string text, std::vector<ParseError>* errors);

  size_t StatementCount() const { return lines_.size(); }
  Statement StatementAt(size_t index) const;

 private:
  struct Line {
    size_t start;
    uint32_t length;
    int number;
  };
  std::string text_;
  std::vector<Line> lines_;
};

}  // namespace host
