// Programmatic sentences: what programs and the TCL interpreter hand ExecutePS. The table of
// the sentences by their first word and the dispatcher that runs the one a sentence is; the
// sentences themselves are in session_sentences.cpp, datastore_sentences.cpp and
// printing_sentences.cpp.

#include "engine/functions/vb_error.h"
#include "engine/session/sentence_words.h"
#include "engine/session/session.h"

namespace orvik {

// One row of the dispatch table. It holds the upper-case first word and the member that runs the
// sentence, which answers "OK", "ERROR" or a value.
struct Session::SentenceVerb {
  std::string_view word;
  std::string (Session::*run)(std::string& sentence, const std::vector<std::string>& words);
};

// ErrorDetail is cleared first so that it tells only this sentence's outcome. One closing ';' is
// dropped and the text is trimmed again, so " SELECT X ; " becomes "SELECT X", and the caller's
// string is replaced with that.
std::string Session::ExecutePS(std::string& sentence) {
  errorDetail_.clear();
  std::string_view trimmed = TrimBlanks(sentence);
  if (!trimmed.empty() && trimmed.back() == ';')
    trimmed = TrimBlanks(trimmed.substr(0, trimmed.size() - 1));
  sentence = std::string(trimmed);

  std::vector<std::string> words = Words(sentence);
  if (!words.empty()) {
    const std::string first = UpperCase(words[0]);
    // The one-word spellings become the two words CREATE FILE, so CreateSentence sees "FILE" as
    // words[1]. The sentence text keeps the spelling as typed.
    if (first == "CREATE.FILE" || first == "CREATE_FILE" || first == "CREATE-FILE") {
      words[0] = "CREATE";
      words.insert(words.begin() + 1, "FILE");
    }
  }
  // Anything a sentence raises, including WordAt's subscript error for a missing word, becomes
  // "ERROR" with its message in ErrorDetail.
  try {
    return RunSentence(sentence, words);
  } catch (...) {
    errorDetail_ = CurrentExceptionMessage();
    return "ERROR";
  }
}

const Session::SentenceVerb* Session::FindSentence(std::string_view verb) {
  // Several spellings map to the same member, and the search is a linear scan in table order. No
  // row has an empty word.
  static constexpr SentenceVerb kSentences[] = {
      {"LOGIN", &Session::LoginSentence},
      {"LOGON", &Session::LoginSentence},
      {"USE", &Session::UseSentence},
      {"CONNECT", &Session::UseSentence},
      {"LOGTO", &Session::UseSentence},
      {"TO", &Session::CountedSentence},
      {"SELECT", &Session::QuerySentence},
      {"DESCRIBE", &Session::QuerySentence},
      {"CREATE", &Session::CreateSentence},
      {"PRINTER", &Session::PrinterSentence},
      {"SP-ASSIGN", &Session::SpAssign},
      {"SP_ASSIGN", &Session::SpAssign},
      {"SP.ASSIGN", &Session::SpAssign},
      {"DEV-MAKE", &Session::DevMake},
      {"DEV_MAKE", &Session::DevMake},
      {"DEV.MAKE", &Session::DevMake},
      {"ECHO", &Session::EchoSentence},
      {"TERM", &Session::TermSentence},
      {"WHO", &Session::WhoSentence},
      {"USER", &Session::UserSentence},
      {"USERINST", &Session::UserInstSentence},
      {"ACCOUNT", &Session::AccountSentence},
      {"LISTU", &Session::ListUsersSentence},
      {"LISTF", &Session::ListFilesSentence},
      {"LISTFILE", &Session::ListFilesSentence},
      {"LISTFILES", &Session::ListFilesSentence},
      {"LIST_FILES", &Session::ListFilesSentence},
      {"LIST.FILES", &Session::ListFilesSentence},
      {"LIST-FILES", &Session::ListFilesSentence},
      {"LISTA", &Session::ListAccountsSentence},
  };
  for (const SentenceVerb& sentence : kSentences) {
    if (verb == sentence.word) return &sentence;
  }
  return nullptr;
}

std::string Session::RunSentence(std::string& sentence, const std::vector<std::string>& words) {
  // An empty sentence gives the verb "", which no row matches, so it goes to SqlSentence.
  const std::string verb = words.empty() ? std::string() : UpperCase(words[0]);
  // Anything else is SQL for the datastore.
  const SentenceVerb* found = FindSentence(verb);
  return found != nullptr ? (this->*found->run)(sentence, words) : SqlSentence(sentence, words);
}

}  // namespace orvik
