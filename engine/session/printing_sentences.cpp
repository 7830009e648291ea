// The printing sentences (PRINTER, SP-ASSIGN, DEV-MAKE) on the session's printer
// (print/printer.h), whose held jobs go to the system account's print hold.

#include "engine/account/print_hold.h"
#include "engine/functions/vb_error.h"
#include "engine/session/sentence_words.h"
#include "engine/session/session.h"

namespace orvik {

// The same title names the assigned device and the job that CLOSE ends.
std::string Session::JobTitle() const { return "OrvikEngine " + parts_.login.UserInst(); }

std::string Session::DevMake(std::string&, const std::vector<std::string>& words) {
  // The device kind is the first letter of word 1 in upper case, or '\0' when word 1 is missing.
  const std::string kind = UpperCase(WordAt(words, 1).substr(0, 1));
  const std::int32_t n = Variant(WordAt(words, 2)).ToLong();
  std::string name = WordAt(words, 3);
  // A quoted name takes every word from 3 on, joined by single blanks with all quotes removed. For
  // example, 'my printer' gives my printer.
  if (!name.empty() && name.front() == '\'') {
    name.clear();
    for (std::size_t i = 3; i < words.size(); ++i) name += (i > 3 ? " " : "") + words[i];
    std::erase(name, '\'');
  }
  return parts_.printer.MakeDevice(kind.empty() ? '\0' : kind[0], n, name);
}

std::string Session::SpAssign(std::string&, const std::vector<std::string>& words) {
  Printer& printer = parts_.printer;
  const std::string first = UpperCase(WordAt(words, 1));
  // H holds jobs in queue 0 and P stops holding. A lone number assigns that device, and a number
  // followed by a word starting with H holds in that queue. Any other form still answers OK.
  if (first[0] == 'H') {
    printer.HoldInQueue(0);
  } else if (first[0] == 'P') {
    printer.StopHolding();
  } else if (words.size() == 2) {
    printer.AssignDevice(Variant(words[1]).ToLong(), JobTitle());
  } else if (words.size() >= 3 && UpperCase(words[2])[0] == 'H') {
    printer.HoldInQueue(Variant(words[1]).ToLong());
  }
  return "OK";
}

std::string Session::PrinterSentence(std::string&, const std::vector<std::string>& words) {
  Printer& printer = parts_.printer;
  const std::string keyword = UpperCase(WordAt(words, 1));
  // The settings a keyword sets from its value, read before the printer is asked for them.
  using Setter = void (*)(PageSettings&, const Variant&);
  // These keywords set a page setting from the value that follows them.
  static constexpr std::pair<std::string_view, Setter> kValued[] = {
      {"ORIENTATION", [](PageSettings& s, const Variant& v) { s.orientation = v.ToInteger(); }},
      {"PAPERSIZE", [](PageSettings& s, const Variant& v) { s.paperSize = v.ToInteger(); }},
      {"HEIGHT", [](PageSettings& s, const Variant& v) { s.height = v.ToLong(); }},
      {"WIDTH", [](PageSettings& s, const Variant& v) { s.width = v.ToLong(); }},
      {"COPIES", [](PageSettings& s, const Variant& v) { s.copies = v.ToInteger(); }},
  };
  Status outcome;
  if (keyword == "ON") {
    printer.On();
  } else if (keyword == "OFF") {
    printer.Off();
  } else if (keyword == "NEWPAGE") {
    printer.NewPage();
  } else if (keyword == "PORTRAIT") {
    printer.Settings().orientation = 1;
  } else if (keyword == "LANDSCAPE") {
    printer.Settings().orientation = 2;
  } else if (keyword == "CLOSE") {
    outcome = ClosePrintJob();
  } else {
    // The syntax error stands unless a keyword in the table matches.
    outcome = Status::Error(975, "syntax error in PRINTER ON|OFF|CLOSE");
    for (const auto& [name, set] : kValued) {
      if (keyword != name) continue;
      // The word is read as a number first, so "COPIES 2" sets 2. Each setter then converts it to
      // its own integer type.
      const Variant value(Variant(WordAt(words, 2)).ToDouble());
      set(printer.Settings(), value);
      outcome = Status::Ok();
    }
  }
  // Success and failure answer differently.
  return Note(outcome) ? "OK" : "ERROR";
}

Status Session::ClosePrintJob() {
  // Each held job is stored in the account's print hold under the queue the printer gives and the
  // login's column 0.
  return parts_.printer.CloseJob(JobTitle(), [this](std::int32_t queue, const std::string& text) {
    return StoreHeldJob(parts_.account, queue, parts_.login.Column(0), text);
  });
}

}  // namespace orvik
