// The CUPS backend against the private print server of scripts/cups-test-server, which CTest
// starts (the "cups" fixture) and names in CUPS_SERVER and ORVIK_CUPS_TEST_DIR. Its queues
// TestRaw (the default) and Spare are raw and hand every job to a capture backend, which
// keeps the job's bytes in ORVIK_CUPS_TEST_DIR/jobs/<job-id>. These tests never skip: without
// the server they fail.

#include <cups/cups.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/print/print_backend.h"

namespace orvik {
namespace {

// A job as the capture backend received it.
struct CapturedJob {
  // Filled by ReadFile in binary mode, so NUL, CR LF and every other byte value arrive as the
  // capture backend stored them.
  std::string bytes;
  // Filled from the ".info" file's lines; a name that appears twice keeps the later value.
  std::map<std::string, std::string> info;  // printer, user, title, copies, options
};

// Throws on an unset or empty variable, so every helper that builds a path from it fails with the
// hint to run through ctest, not quietly under a relative path.
std::string TestDir() {
  const char* dir = std::getenv("ORVIK_CUPS_TEST_DIR");
  if (dir == nullptr || *dir == '\0') {
    throw std::runtime_error(
        "ORVIK_CUPS_TEST_DIR is not set: run this test through ctest, which starts the private "
        "print server (the \"cups\" fixture)");
  }
  return dir;
}

// Binary mode keeps line ends unchanged; a file that cannot be opened gives an empty string, not
// an error.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Waits (30 s at most) for the server to have handed job `id` to the capture backend.
CapturedJob WaitForJob(int id) {
  // The data file is named by the job id alone, so ids from different queues share one directory.
  std::filesystem::path data = std::filesystem::path(TestDir()) / "jobs" / std::to_string(id);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // Polls every 20 ms; the deadline is checked only between polls, so the wait may pass 30 s by
  // one sleep.
  while (!std::filesystem::exists(data)) {
    if (std::chrono::steady_clock::now() > deadline) {
      throw std::runtime_error("job " + std::to_string(id) + " did not reach " + data.string() +
                               " within 30 s (see the server's log in " + TestDir() + "/log)");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  CapturedJob job;
  job.bytes = ReadFile(data);
  // The ".info" file is read only after the data file exists; if it is missing, `info` stays empty
  // and the tests' operator[] lookups give empty strings.
  std::istringstream info(ReadFile(data.string() + ".info"));
  std::string line;
  while (std::getline(info, line)) {
    std::size_t eq = line.find('=');
    // Splits at the first '=', so a value may itself contain '=': the line "options=media=A5
    // cpi=10" gives the key "options" and the value "media=A5 cpi=10".
    if (eq != std::string::npos) job.info[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return job;
}

// The job options the server handed the backend, one "name=value" each.
std::vector<std::string> Options(const CapturedJob& job) {
  std::vector<std::string> options;
  // at() throws std::out_of_range when the job had no options line, unlike the operator[] lookups
  // in the tests; the value is split at whitespace.
  std::istringstream words(job.info.at("options"));
  std::string word;
  while (words >> word) options.push_back(word);
  return options;
}

// Exact match per word, so "media=A5" does not match a word such as "media=A5x".
bool HasOption(const CapturedJob& job, const std::string& option) {
  for (const std::string& word : Options(job)) {
    if (word == option) return true;
  }
  return false;
}

// A title no other test of any process running at the same time uses.
std::string UniqueTitle(const std::string& prefix) {
  // The counter separates titles within this process and the pid separates processes: the third
  // call in process 4711 with prefix "first" gives "first 4711-3".
  static std::atomic<int> counter{0};
  return prefix + " " + std::to_string(::getpid()) + "-" + std::to_string(++counter);
}

// The state of job `id` on the server, 0 when the server does not know it.
int JobState(int id) {
  // cupsServer() follows the CUPS_SERVER the fixture sets, so this asks the private server; 30000
  // is the connect timeout in milliseconds.
  http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                              30000, nullptr);
  if (http == nullptr) throw std::runtime_error("cannot reach the test print server");
  cups_job_t* jobs = nullptr;
  // CUPS_WHICHJOBS_ALL includes completed and canceled jobs, so a job that has already ended still
  // reports its state; a job not listed leaves 0.
  int count = cupsGetJobs2(http, &jobs, nullptr, 0, CUPS_WHICHJOBS_ALL);
  int state = 0;
  for (int i = 0; i < count; ++i) {
    if (jobs[i].id == id) state = jobs[i].state;
  }
  cupsFreeJobs(count, jobs);
  httpClose(http);
  return state;
}

// 256 bytes, 0 through 255 in order, NUL included, which std::string holds like any other byte.
std::string AllByteValues() {
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
  return bytes;
}

class CupsBackendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* server = std::getenv("CUPS_SERVER");
    // A value starting with '/' names a local socket; a host name, or no value, stops the test
    // here instead of printing on a real server.
    ASSERT_TRUE(server != nullptr && *server == '/')
        << "CUPS_SERVER must name the private print server's socket: run this test through "
           "ctest (the \"cups\" fixture)";
    // Turns the exception of a missing test directory into a failure in SetUp, which skips the
    // test body.
    ASSERT_NO_THROW(TestDir());
    // A default chosen by the environment would hide the server's.
    ::unsetenv("LPDEST");
    ::unsetenv("PRINTER");
    // Made after the variables are removed, so the backend sees only the server's own default.
    backend_ = MakeCupsBackend();
  }

  std::unique_ptr<PrintBackend> backend_;
};

TEST_F(CupsBackendTest, ListsTheServersPrintersAndItsDefault) {
  // The comparison is order-sensitive: Spare must come before TestRaw.
  EXPECT_EQ(backend_->Printers(), (std::vector<std::string>{"Spare", "TestRaw"}));
  EXPECT_EQ(backend_->DefaultPrinter(), "TestRaw");
  // Asked again on the same connection.
  EXPECT_EQ(backend_->Printers().size(), 2u);
}

TEST_F(CupsBackendTest, UsersOwnDefaultWinsAndInstancesAreNoPrinters) {
  // lpoptions -d Spare/draft, for a user of our own: the default is that instance's queue,
  // and the instance is not listed as a printer.
  std::filesystem::path home =
      std::filesystem::path(TestDir()) / ("home-" + std::to_string(::getpid()));
  // A home directory per process, so test processes running at the same time do not overwrite each
  // other's lpoptions.
  std::filesystem::create_directories(home / ".cups");
  std::ofstream(home / ".cups" / "lpoptions") << "Default Spare/draft\n";
  std::vector<std::string> printers;
  std::string defaultPrinter;
  const char* oldHome = std::getenv("HOME");
  // Copied into a string because setenv may invalidate the pointer getenv returned.
  std::string savedHome = oldHome != nullptr ? oldHome : "";
  ::setenv("HOME", home.c_str(), 1);
  // The print service reads HOME once per thread.
  std::thread([&] {
    std::unique_ptr<PrintBackend> backend = MakeCupsBackend();
    printers = backend->Printers();
    defaultPrinter = backend->DefaultPrinter();
  }).join();
  if (oldHome != nullptr) {
    ::setenv("HOME", savedHome.c_str(), 1);
  } else {
    ::unsetenv("HOME");
  }
  // Removed before the expectations run, so it goes away whether they pass or fail.
  std::filesystem::remove_all(home);
  EXPECT_EQ(printers, (std::vector<std::string>{"Spare", "TestRaw"}));
  EXPECT_EQ(defaultPrinter, "Spare");
}

TEST_F(CupsBackendTest, RawJobArrivesByteForByte) {
  std::unique_ptr<RawChannel> channel = backend_->OpenRaw("TestRaw");
  ASSERT_NE(channel, nullptr);
  std::string title = UniqueTitle("OrvikEngine raw");
  // The title carries a byte outside ASCII, so the title check at the end shows how it is
  // converted.
  int job = channel->StartDoc(title + " \xC4");
  ASSERT_GT(job, 0);
  // Each channel call returns 1 on success and 0 on failure; StartDoc returns the job id instead.
  EXPECT_EQ(channel->StartPage(), 1);

  // Every byte value, form feeds and line ends among them, in several writes; and a large
  // piece, which goes to the server in several parts.
  std::string expected;
  std::string all = AllByteValues();
  // Write returns the number of bytes written.
  EXPECT_EQ(channel->Write(all), 256);
  expected += all;
  EXPECT_EQ(channel->Write("\f\r\n"), 3);
  expected += "\f\r\n";
  std::string large;
  // 1200 copies of the 256 bytes make 307200 bytes in a single Write.
  for (int i = 0; i < 1200; ++i) large += all;
  EXPECT_EQ(channel->Write(large), static_cast<int>(large.size()));
  expected += large;
  // An empty write reports 0 bytes, and the later page, document and channel calls still succeed.
  EXPECT_EQ(channel->Write(""), 0);
  EXPECT_EQ(channel->EndPage(), 1);
  EXPECT_EQ(channel->EndDoc(), 1);
  EXPECT_EQ(channel->Close(), 1);

  CapturedJob captured = WaitForJob(job);
  EXPECT_EQ(captured.bytes.size(), expected.size());
  // EXPECT_TRUE on == rather than EXPECT_EQ, so a failure does not print two strings of about 300
  // KB; the size check above reports the lengths.
  EXPECT_TRUE(captured.bytes == expected) << "the bytes were changed on the way";
  EXPECT_EQ(captured.info["printer"], "TestRaw");
  // The document name is the job's title, as UTF-8 on the server.
  EXPECT_EQ(captured.info["title"], title + " \xC3\x84");
}

TEST_F(CupsBackendTest, RawChannelFindsPrintersWithoutRegardToCase) {
  // Found although the case differs; the job is recorded under the server's spelling "Spare".
  std::unique_ptr<RawChannel> channel = backend_->OpenRaw("sPARE");
  ASSERT_NE(channel, nullptr);
  int job = channel->StartDoc(UniqueTitle("case"));
  ASSERT_GT(job, 0);
  channel->Write("to the spare");
  channel->EndDoc();
  CapturedJob captured = WaitForJob(job);
  EXPECT_EQ(captured.info["printer"], "Spare");
  EXPECT_EQ(captured.bytes, "to the spare");
}

TEST_F(CupsBackendTest, RawChannelKeepsOneDocumentAtATime) {
  std::unique_ptr<RawChannel> channel = backend_->OpenRaw("TestRaw");
  ASSERT_NE(channel, nullptr);
  // Before StartDoc every call fails and returns 0.
  EXPECT_EQ(channel->StartPage(), 0);
  EXPECT_EQ(channel->Write("nowhere"), 0);
  EXPECT_EQ(channel->EndDoc(), 0);

  int first = channel->StartDoc(UniqueTitle("first"));
  ASSERT_GT(first, 0);
  // A second StartDoc while a document is open fails without ending the first, so the following
  // Write still goes to the first job.
  EXPECT_EQ(channel->StartDoc(UniqueTitle("second")), 0);
  channel->Write("first document");
  EXPECT_EQ(channel->EndDoc(), 1);
  EXPECT_EQ(channel->EndDoc(), 0);

  // A new document on the same channel; closing completes it.
  int next = channel->StartDoc(UniqueTitle("next"));
  // Job ids grow, so the new document is a new job and not the first one reopened.
  ASSERT_GT(next, first);
  channel->Write("closed, not ended");
  // Close ends the open document and returns 1; after it every call, a second Close included,
  // returns 0.
  EXPECT_EQ(channel->Close(), 1);
  EXPECT_EQ(channel->StartDoc("after close"), 0);
  EXPECT_EQ(channel->Write("x"), 0);
  EXPECT_EQ(channel->EndDoc(), 0);
  EXPECT_EQ(channel->Close(), 0);

  EXPECT_EQ(WaitForJob(first).bytes, "first document");
  EXPECT_EQ(WaitForJob(next).bytes, "closed, not ended");
}

// Destroying the channel without EndDoc or Close still sends the document to the server.
TEST_F(CupsBackendTest, DestroyedChannelDeliversWhatWasWritten) {
  int job = 0;
  {
    std::unique_ptr<RawChannel> channel = backend_->OpenRaw("TestRaw");
    ASSERT_NE(channel, nullptr);
    job = channel->StartDoc(UniqueTitle("dropped"));
    ASSERT_GT(job, 0);
    channel->Write("not lost");
  }
  EXPECT_EQ(WaitForJob(job).bytes, "not lost");
}

TEST_F(CupsBackendTest, EmptyRawDocumentLeavesNoWaitingJob) {
  std::unique_ptr<RawChannel> channel = backend_->OpenRaw("TestRaw");
  ASSERT_NE(channel, nullptr);
  int job = channel->StartDoc(UniqueTitle("empty"));
  ASSERT_GT(job, 0);
  EXPECT_EQ(channel->EndDoc(), 1);
  // A document ended with no bytes is canceled on the server, not left waiting; its state is asked
  // of the server because no capture file would appear.
  EXPECT_EQ(JobState(job), IPP_JOB_CANCELED);
}

TEST_F(CupsBackendTest, TextJobJoinsItsPagesWithFormFeeds) {
  std::string error;
  std::string title = UniqueTitle("Report");
  // The byte \xE4 of the first page arrives as the two bytes \xC3\xA4, and the pages are joined by
  // one form feed, with none after the last.
  int job = backend_->PrintText("TestRaw", title, {"Seite 1 \xE4\r\n", "page two"}, PageSettings{},
                                &error);
  ASSERT_GT(job, 0) << error;
  CapturedJob captured = WaitForJob(job);
  // Text goes to the server as UTF-8, as it reads text documents.
  EXPECT_EQ(captured.bytes, "Seite 1 \xC3\xA4\r\n\fpage two");
  EXPECT_EQ(captured.info["title"], title);
  EXPECT_EQ(captured.info["printer"], "TestRaw");
}

TEST_F(CupsBackendTest, TextJobCarriesThePageSettings) {
  std::string error;
  PageSettings landscape;
  // Orientation 2 must reach the server as orientation-requested=4, and the default settings as
  // orientation-requested=3.
  landscape.orientation = 2;
  landscape.paperSize = paper::kA5;
  landscape.copies = 2;
  // A font size of 12 must give cpi=10 and lpi=6.
  landscape.fontSize = 12;
  int job = backend_->PrintText("Spare", UniqueTitle("landscape"), {"x"}, landscape, &error);
  ASSERT_GT(job, 0) << error;
  CapturedJob captured = WaitForJob(job);
  EXPECT_EQ(captured.info["printer"], "Spare");
  EXPECT_EQ(captured.info["copies"], "2");
  EXPECT_TRUE(HasOption(captured, "orientation-requested=4")) << captured.info["options"];
  EXPECT_TRUE(HasOption(captured, "media=A5")) << captured.info["options"];
  EXPECT_TRUE(HasOption(captured, "cpi=10")) << captured.info["options"];
  EXPECT_TRUE(HasOption(captured, "lpi=6")) << captured.info["options"];

  job = backend_->PrintText("TestRaw", UniqueTitle("portrait"), {"x"}, PageSettings{}, &error);
  ASSERT_GT(job, 0) << error;
  captured = WaitForJob(job);
  EXPECT_EQ(captured.info["copies"], "1");
  EXPECT_TRUE(HasOption(captured, "orientation-requested=3")) << captured.info["options"];
  EXPECT_TRUE(HasOption(captured, "media=A4")) << captured.info["options"];

  PageSettings custom;
  custom.paperSize = paper::kLetter;
  custom.width = 1000;
  custom.height = 1485;
  // Copies 0 still gives one copy; width 1000 and height 1485 give Custom.100x148.5mm, so they are
  // in tenths of a millimetre and win over the Letter paper size.
  custom.copies = 0;
  job = backend_->PrintText("TestRaw", UniqueTitle("custom"), {"x"}, custom, &error);
  ASSERT_GT(job, 0) << error;
  captured = WaitForJob(job);
  EXPECT_EQ(captured.info["copies"], "1");
  EXPECT_TRUE(HasOption(captured, "media=Custom.100x148.5mm")) << captured.info["options"];

  PageSettings unknownPaper;
  // A paper size of 70 maps to no media, so no media option is sent at all; rfind at position 0
  // tests whether an option starts with "media=".
  unknownPaper.paperSize = 70;
  job = backend_->PrintText("TestRaw", UniqueTitle("paper"), {"x"}, unknownPaper, &error);
  ASSERT_GT(job, 0) << error;
  captured = WaitForJob(job);
  for (const std::string& option : Options(captured)) {
    EXPECT_NE(option.rfind("media=", 0), 0u) << "the printer's own paper was overridden";
  }
}

TEST_F(CupsBackendTest, UnknownPrinterIsRefused) {
  EXPECT_EQ(backend_->OpenRaw("NoSuchPrinter"), nullptr);
  EXPECT_EQ(backend_->OpenRaw(""), nullptr);
  // A name with an instance part is refused too, as no queue has that name.
  EXPECT_EQ(backend_->OpenRaw("TestRaw/instance"), nullptr);

  std::string error;
  EXPECT_EQ(backend_->PrintText("NoSuchPrinter", "t", {"x"}, PageSettings{}, &error), 0);
  EXPECT_NE(error.find("NoSuchPrinter"), std::string::npos) << error;

  error.clear();
  // An empty page list and one empty page are both refused with a message, and no job is made.
  EXPECT_EQ(backend_->PrintText("TestRaw", "t", {}, PageSettings{}, &error), 0);
  EXPECT_FALSE(error.empty());
  error.clear();
  EXPECT_EQ(backend_->PrintText("TestRaw", "t", {""}, PageSettings{}, &error), 0);
  EXPECT_FALSE(error.empty());
}

TEST_F(CupsBackendTest, UnreachableServerIsReportedNotHidden) {
  // The server is chosen per thread, so this one points elsewhere without disturbing others.
  std::vector<std::string> printers{"unchanged"};
  std::string defaultPrinter = "unchanged";
  bool opened = true;
  int job = -1;
  std::string error;
  // cupsSetServer affects only this thread, so the other tests keep the private server.
  std::thread([&] {
    std::string missing = TestDir() + "/no-server.sock";
    // A socket path inside the test directory that no server listens on.
    cupsSetServer(missing.c_str());
    std::unique_ptr<PrintBackend> backend = MakeCupsBackend();
    printers = backend->Printers();
    defaultPrinter = backend->DefaultPrinter();
    opened = backend->OpenRaw("TestRaw") != nullptr;
    job = backend->PrintText("TestRaw", "t", {"x"}, PageSettings{}, &error);
  }).join();
  // Failure shows as empty or zero results everywhere, and the error message names the socket it
  // could not reach.
  EXPECT_TRUE(printers.empty());
  EXPECT_EQ(defaultPrinter, "");
  EXPECT_FALSE(opened);
  EXPECT_EQ(job, 0);
  EXPECT_NE(error.find("no-server.sock"), std::string::npos) << error;
}

TEST_F(CupsBackendTest, BackendsOnSeveralThreadsPrintAtOnce) {
  // 4 threads with 5 jobs each make 20 jobs; even job numbers go to TestRaw and odd ones to Spare,
  // so each thread sends 3 and 2.
  constexpr int kThreads = 4;
  constexpr int kJobsEach = 5;
  struct Sent {
    int job = 0;
    std::string bytes;
  };
  std::vector<std::vector<Sent>> sent(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &sent] {
      std::unique_ptr<PrintBackend> backend = MakeCupsBackend();
      for (int i = 0; i < kJobsEach; ++i) {
        std::unique_ptr<RawChannel> channel = backend->OpenRaw(i % 2 == 0 ? "TestRaw" : "Spare");
        // A channel that fails to open is skipped, which leaves the thread with fewer than
        // kJobsEach entries, and the size check below fails.
        if (channel == nullptr) continue;
        Sent one;
        one.job = channel->StartDoc(UniqueTitle("thread " + std::to_string(t)));
        // 50 lines, each naming thread, job and line, so bytes that strayed into another job show
        // up as a mismatch.
        for (int k = 0; k < 50; ++k) {
          std::string piece = "thread " + std::to_string(t) + " job " + std::to_string(i) +
                              " line " + std::to_string(k) + "\r\n";
          channel->Write(piece);
          one.bytes += piece;
        }
        channel->EndDoc();
        channel->Close();
        sent[t].push_back(one);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  // Jobs are awaited only after every thread has joined, on the main thread.
  for (int t = 0; t < kThreads; ++t) {
    ASSERT_EQ(sent[t].size(), static_cast<std::size_t>(kJobsEach)) << "thread " << t;
    for (const Sent& one : sent[t]) {
      ASSERT_GT(one.job, 0);
      EXPECT_EQ(WaitForJob(one.job).bytes, one.bytes);
    }
  }
}

}  // namespace
}  // namespace orvik
