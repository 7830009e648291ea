// A session's engines kept from one program to the next: from its second program on, the
// next program gets the same engine, and sees nothing the last one left (its globals, what it
// changed of the language's own objects or added to them); a program that leaves what cannot
// be undone gets a new one; and one session's programs never see another's.

#include "engine/script/script_pool.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEvent>
#include <ostream>
#include <vector>

#include "engine/script/tests/script_test_object.h"
#include "engine/tests/process_probe.h"

namespace orvik {
namespace {

using test_support::TestObject;

struct Language {
  const char* name;
  // LEAVE changes what it can of the language's and the program's world; LOOK answers what
  // a program that starts clean answers, whatever ran before it.
  const char* leave;
  const char* look;
  const char* clean;  // what LOOK answers in a clean engine
  // Top-level code that changes what LOOK looks at, then fails.
  const char* fail;
  // GO: the test object's Twice(2) and Name.
  const char* go;
  // START: starts a command in the background and answers its process number.
  const char* start;
};

void PrintTo(const Language& language, std::ostream* out) { *out << language.name; }

const Language kLanguages[] = {
    {"JScript",
     "var leaked = 'secret';\n"
     "function LEAVE() {\n"
     "  alsoLeaked = Obj.Name;\n"
     "  String.prototype.shout = function () { return this + '!'; };\n"
     "  Array.prototype.push = function () { return 'taken'; };\n"
     "  Object.prototype.tainted = true;\n"
     "  Math.kept = {value: leaked};\n"
     "  Object.setPrototypeOf(Math, {inherited: leaked});\n"
     "  Object.defineProperty(JSON, 'parse', {value: function () { return 'forged'; },\n"
     "                                        enumerable: true});\n"
     "  Object.defineProperty(Date.prototype, 'getDay', {writable: false});\n"
     "  var max = Math.max; delete Math.max; Math.max = max;\n"
     "  /(s\\w+)/.exec(leaked);\n"
     "  try { Obj.__orvikHolder.destroy(); } catch (e) {}\n"
     "}\n",
     "function LOOK() {\n"
     "  return [typeof leaked, typeof alsoLeaked, typeof LEAVE, typeof ''.shout, [].push(1),\n"
     "          typeof {}.tainted, typeof Math.kept, typeof Math.inherited, JSON.parse('1'),\n"
     "          Object.keys(JSON).length, Object.keys(Math).length, RegExp.$1,\n"
     "          Object.getOwnPropertyDescriptor(Date.prototype, 'getDay').writable].join(',');\n"
     "}\n",
     "undefined,undefined,undefined,undefined,1,undefined,undefined,undefined,1,0,0,,true",
     "alsoLeaked = 1;\nString.prototype.shout = null;\nthrow new Error('failed');\n",
     "function GO() { return Obj.Twice(2) + Obj.Name; }\n", nullptr},
    {"Perl",
     "our $leaked = 'secret';\n"
     "sub LEAVE {\n"
     "  $main::also = $Obj->Name;\n"
     "  $Other::kept = $leaked;\n"
     "  no warnings;\n"
     "  *CORE::GLOBAL::time = sub { 42 };\n"
     "  *main::Twice = sub { 'forged' };\n"
     "  1;\n"
     "}\n",
     "sub LOOK {\n"
     "  join(',', map { $_ ? 1 : 0 } defined($main::leaked), defined($main::also),\n"
     "      defined(&main::LEAVE), defined($Other::kept), time() == 42, Twice(2) ne 4);\n"
     "}\n",
     "0,0,0,0,0,0", "$main::also = 1;\ndie 'failed';\n", "sub GO { $Obj->Twice(2) . $Obj->Name }\n",
     "sub START { my $pid = `sh -c 'sleep 30 >/dev/null 2>&1 & echo \\$!'`; chomp $pid; $pid }\n"},
    {"PHP",
     "<?php\n$leaked = 'secret';\n"
     "function LEAVE() {\n"
     "  $GLOBALS['also'] = Obj->Name;\n"
     "  define('KEPT', $GLOBALS['leaked']);\n"
     "  ini_set('precision', '3');\n"
     "  eval('class Kept {}');\n"
     "  $GLOBALS['Obj'] = 'gone';\n"
     "}\n",
     "<?php\nfunction LOOK() {\n"
     "  return implode(',', array_map('intval', [\n"
     "      isset($GLOBALS['leaked']), isset($GLOBALS['also']), function_exists('LEAVE'),\n"
     "      defined('KEPT'), ini_get('precision') === '3',\n"
     "      class_exists('Kept'), !is_object($GLOBALS['Obj']), Twice(2) !== 4]));\n"
     "}\n",
     "0,0,0,0,0,0,0,0", "<?php\n$GLOBALS['also'] = 1;\nthrow new Exception('failed');\n",
     "<?php\nfunction GO() { return Obj->Twice(2) . Obj->Name; }\n",
     "<?php\nfunction START() {\n"
     "  return (int) shell_exec('sleep 30 >/dev/null 2>&1 & echo $!');\n"
     "}\n"},
};

// The languages whose engines are here (PHP's needs a php interpreter).
std::vector<Language> Installed() {
  std::vector<Language> out;
  for (const Language& l : kLanguages) {
    try {
      ScriptHost::RequireEngine(l.name);
      out.push_back(l);
    } catch (const VbError&) {
    }
  }
  return out;
}

class ScriptPoolTest : public ::testing::TestWithParam<Language> {
 protected:
  static ScriptPool MakePool(std::shared_ptr<TestObject> object) {
    return ScriptPool([object](ScriptHost& host) { host.AddObject("Obj", object, true); });
  }
  // Loads `code` into a taken engine and runs `procedure` there; the engine goes back.
  std::string RunIn(ScriptPool& pool, const char* code, const char* procedure,
                    ScriptHost** used = nullptr) {
    std::unique_ptr<ScriptHost> host = pool.Take(GetParam().name);
    if (used != nullptr) *used = host.get();
    host->AddCode(code);
    const std::string answer = host->Run(procedure, {}).ToString();
    pool.Give(std::move(host));
    // What the event loop does between two programs.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return answer;
  }

  std::shared_ptr<TestObject> object_ = std::make_shared<TestObject>();
  ScriptPool pool_ = MakePool(object_);
};

TEST_P(ScriptPoolTest, TheNextProgramGetsTheSameEngineCleanAndItsObjectsStillWork) {
  EXPECT_EQ(RunIn(pool_, GetParam().look, "LOOK"), GetParam().clean);
  ScriptHost* first = nullptr;
  ScriptHost* later = nullptr;
  for (int run = 0; run < 3; ++run) {
    RunIn(pool_, GetParam().leave, "LEAVE", run == 0 ? &first : nullptr);
    EXPECT_EQ(RunIn(pool_, GetParam().look, "LOOK", &later), GetParam().clean) << run;
  }
  EXPECT_EQ(first, later);
  // The session's own objects are the session's: what a program did to them stays, and
  // they answer as before.
  object_->name = "renamed";
  EXPECT_EQ(RunIn(pool_, GetParam().go, "GO"), "4renamed");
}

TEST_P(ScriptPoolTest, AProgramThatFailsLeavesNothingEither) {
  RunIn(pool_, GetParam().look, "LOOK");
  std::unique_ptr<ScriptHost> host = pool_.Take(GetParam().name);
  EXPECT_THROW(host->AddCode(GetParam().fail), VbError);
  pool_.Give(std::move(host));
  EXPECT_EQ(RunIn(pool_, GetParam().look, "LOOK"), GetParam().clean);
}

TEST_P(ScriptPoolTest, TwoSessionsNeverShare) {
  auto otherObject = std::make_shared<TestObject>();
  ScriptPool other = MakePool(otherObject);
  ScriptHost* mine = nullptr;
  ScriptHost* theirs = nullptr;
  RunIn(pool_, GetParam().look, "LOOK");
  RunIn(other, GetParam().look, "LOOK");
  RunIn(pool_, GetParam().leave, "LEAVE", &mine);
  EXPECT_EQ(RunIn(other, GetParam().look, "LOOK", &theirs), GetParam().clean);
  EXPECT_NE(mine, theirs);  // both kept, each by its own session
}

TEST_P(ScriptPoolTest, WhatAProgramStartedEndsWithTheProgram) {
  if (GetParam().start == nullptr) GTEST_SKIP() << "its programs start no commands";
  RunIn(pool_, GetParam().look, "LOOK");
  const auto pid = static_cast<pid_t>(std::stol(RunIn(pool_, GetParam().start, "START")));
  ASSERT_GT(pid, 0);
  for (int i = 0; i < 40 && !test_support::ProcessEnded(pid); ++i) usleep(50000);
  EXPECT_TRUE(test_support::ProcessEnded(pid)) << "the background command outlived the program";
  EXPECT_EQ(RunIn(pool_, GetParam().look, "LOOK"), GetParam().clean);  // the engine was kept
}

INSTANTIATE_TEST_SUITE_P(Languages, ScriptPoolTest, ::testing::ValuesIn(Installed()));

// What a JavaScript program can leave that cannot be undone: an object of the language
// frozen, or a promise, whose reactions run from the event loop after the program has ended
// and would run in the next program's engine.
TEST(ScriptPoolJsTest, WhatCannotBeUndoneCostsTheEngine) {
  auto object = std::make_shared<TestObject>();
  ScriptPool pool([object](ScriptHost& host) { host.AddObject("Obj", object, true); });
  const auto runAndLook = [&pool](const char* program) {
    std::unique_ptr<ScriptHost> host = pool.Take("JScript");
    host->AddCode(program);
    host->Run("LEAVE", {});
    pool.Give(std::move(host));
    host = pool.Take("JScript");
    QCoreApplication::processEvents();
    host->AddCode("function LOOK() { return typeof late + Object.isFrozen(Array.prototype); }");
    EXPECT_EQ(host->Run("LOOK", {}).ToString(), "undefinedfalse") << program;
    pool.Give(std::move(host));
  };
  runAndLook("function LEAVE() {}");  // the session's first program: from here engines are kept
  runAndLook("function LEAVE() { Object.freeze(Array.prototype); }");
  runAndLook("function LEAVE() { Promise.resolve(1).then(function () { late = 1; }); }");
  runAndLook(
      "function LEAVE() { new Promise(function (r) { r(); }).then(function () { late = 1; }); }");
}

}  // namespace
}  // namespace orvik
