// A session's printer on the fake backend, without a session: what goes to the terminal,
// to print hold, to raw devices and to printer objects, and what a close leaves behind.

#include "engine/print/printer.h"

#include <gtest/gtest.h>

#include "engine/functions/tests/error_number.h"
#include "engine/functions/text.h"
#include "engine/functions/vb_error.h"
#include "engine/print/fake_print_backend.h"

namespace orvik {
namespace {

using test_support::ErrorNumber;

class PrinterTest : public ::testing::Test {
 protected:
  // Jobs that printer_ sends through the backend made by Sharing() are recorded in fake_, where
  // the tests read them; the terminal appends to terminal_.
  PrinterTest()
      : fake_(std::make_shared<FakePrintBackend>(std::vector<std::string>{"Office", "Labels"},
                                                 "Office")),
        printer_(fake_->Sharing(), [this](std::string_view text) { terminal_ += text; }) {}

  // A print hold that keeps what it is given, or refuses while `refuse` is set.
  Printer::HoldStore Hold() {
    // While refuse_ is set, returns the 976 error and stores nothing; otherwise keeps the queue
    // and the text in held_.
    return [this](std::int32_t queue, const std::string& text) {
      if (refuse_) return Status::Error(976, "printhold job failed to close");
      held_.push_back({queue, text});
      return Status::Ok();
    };
  }

  std::shared_ptr<FakePrintBackend> fake_;
  std::string terminal_;
  std::vector<std::pair<std::int32_t, std::string>> held_;
  bool refuse_ = false;
  // Declared last, so it is built after fake_, which its constructor uses, and destroyed before
  // the members its callbacks touch.
  Printer printer_;
};

TEST_F(PrinterTest, WhilePrintingIsOffTextGoesToTheTerminalAndNoBackendIsMade) {
  printer_.Print("hello", true);
  printer_.Print("no line", false);
  EXPECT_EQ(terminal_, "hello\r\nno line");
  EXPECT_FALSE(printer_.IsOn());
  // A close with printing off succeeds and makes no job.
  EXPECT_TRUE(printer_.CloseJob("job", Hold()).ok());
  EXPECT_TRUE(fake_->text_jobs().empty());
}

TEST_F(PrinterTest, TheDefaultPrinterPrintsPagesSplitAtFormFeeds) {
  printer_.On();
  printer_.Settings().orientation = 2;
  // The form feed splits the text into pages "one" and "two", CR LF is added to the last page, and
  // NewPage starts "three", giving three pages.
  printer_.Print("one\ftwo", true);
  printer_.NewPage();
  printer_.Print("three", false);
  EXPECT_EQ(terminal_, "");
  EXPECT_TRUE(printer_.CloseJob("OrvikEngine me*1", Hold()).ok());
  ASSERT_EQ(fake_->text_jobs().size(), 1u);
  const auto& job = fake_->text_jobs()[0];
  EXPECT_EQ(job.printer, "Office");
  EXPECT_EQ(job.title, "OrvikEngine me*1");
  EXPECT_EQ(job.pages, (std::vector<std::string>{"one", "two\r\n", "three"}));
  EXPECT_EQ(job.settings.orientation, 2);
  // The close turned printing off and put the settings back.
  EXPECT_FALSE(printer_.IsOn());
  // After the close the settings are the defaults again: orientation 1 and A4.
  EXPECT_EQ(printer_.Settings().orientation, 1);
  EXPECT_EQ(printer_.Settings().paperSize, paper::kA4);
}

TEST_F(PrinterTest, HeldTextGoesToItsQueueAndStaysWhenItCannotBeStored) {
  printer_.HoldInQueue(3);
  printer_.On();
  printer_.Print("kept", true);
  refuse_ = true;
  // Message() gives the number in brackets before the text.
  const Status refused = printer_.CloseJob("job", Hold());
  EXPECT_EQ(refused.Message(), "[976] printhold job failed to close");
  // Nothing is lost: the next close stores what the failed one could not.
  refuse_ = false;
  printer_.On();
  printer_.Print("more", false);
  EXPECT_TRUE(printer_.CloseJob("job", Hold()).ok());
  ASSERT_EQ(held_.size(), 1u);
  // The refused close kept "kept\r\n", and the later text was added to it, so one store gets both.
  EXPECT_EQ(held_[0], (std::pair<std::int32_t, std::string>{3, "kept\r\nmore"}));
  // An empty job stores nothing.
  EXPECT_TRUE(printer_.CloseJob("job", Hold()).ok());
  EXPECT_EQ(held_.size(), 1u);
  EXPECT_TRUE(fake_->text_jobs().empty());
}

TEST_F(PrinterTest, RawDevicesSendTheirBytesAsOneJobAndAClosedOneRefuses) {
  // "labels" is matched to the printer Labels regardless of case.
  EXPECT_EQ(printer_.MakeDevice('R', 7, "labels"), "OK");
  printer_.AssignDevice(7, "OrvikEngine me*1");
  printer_.On();
  // Raw bytes reach the job unchanged.
  printer_.Print("\x1B@\xFF", false);
  EXPECT_TRUE(printer_.CloseJob("unused", Hold()).ok());
  ASSERT_EQ(fake_->raw_jobs().size(), 1u);
  EXPECT_EQ(fake_->raw_jobs()[0].printer, "Labels");
  EXPECT_EQ(fake_->raw_jobs()[0].documentName, "OrvikEngine me*1");
  EXPECT_EQ(fake_->raw_jobs()[0].bytes, "\x1B@\xFF");
  EXPECT_TRUE(fake_->raw_jobs()[0].finished);
  printer_.On();
  // After its close the raw device's channel is closed, so printing to it again raises 979 instead
  // of opening a new job.
  EXPECT_EQ(ErrorNumber([&] { printer_.Print("lost?", false); }), printerr::kPrinting);
}

TEST_F(PrinterTest, DevicesAreCheckedBeforeAnythingChanges) {
  // 0 and 51 lie outside 1..kMaxDevice and raise 977; an unknown printer raises 978 for a raw
  // channel, while a printer object of an unknown printer or an unknown kind returns "ERROR".
  EXPECT_EQ(ErrorNumber([&] { printer_.MakeDevice('R', 0, "Office"); }), printerr::kDeviceRange);
  EXPECT_EQ(ErrorNumber([&] { printer_.MakeDevice('R', 51, "Office"); }), printerr::kDeviceRange);
  EXPECT_EQ(ErrorNumber([&] { printer_.MakeDevice('R', 2, "Nowhere"); }),
            printerr::kUnknownPrinter);
  EXPECT_EQ(printer_.MakeDevice('P', 2, "Nowhere"), "ERROR");
  EXPECT_EQ(printer_.MakeDevice('X', 2, "Office"), "ERROR");
  // An out-of-range number raises 9, while a number in range that was never made is ignored.
  EXPECT_EQ(ErrorNumber([&] { printer_.AssignDevice(51, "t"); }), vberr::kSubscriptOutOfRange);
  // A device that was never made changes nothing: the default printer still prints.
  printer_.AssignDevice(9, "t");
  printer_.On();
  printer_.Print("default", false);
  EXPECT_TRUE(printer_.CloseJob("t", Hold()).ok());
  ASSERT_EQ(fake_->text_jobs().size(), 1u);
  EXPECT_EQ(fake_->text_jobs()[0].printer, "Office");
}

TEST_F(PrinterTest, AJobStopsGrowingAtTheLongestTextAndKeepsWhatItHad) {
  // Sixteen chunks reach kMaxTextLength exactly, which the page-size check below relies on.
  const std::string chunk(kMaxTextLength / 16, 'x');
  printer_.On();
  for (int i = 0; i < 16; ++i) printer_.Print(chunk, false);
  EXPECT_EQ(ErrorNumber([&] { printer_.Print("y", false); }), vberr::kOutOfStringSpace);
  // NewPage at the limit raises 14 too and adds no page.
  EXPECT_EQ(ErrorNumber([&] { printer_.NewPage(); }), vberr::kOutOfStringSpace);
  EXPECT_TRUE(printer_.CloseJob("pages", Hold()).ok());
  ASSERT_EQ(fake_->text_jobs().size(), 1u);
  // Compared by size: a failure must not print a quarter of a gigabyte.
  ASSERT_EQ(fake_->text_jobs()[0].pages.size(), 1u);
  // One page of exactly kMaxTextLength: the refused "y" and the refused NewPage added nothing.
  EXPECT_EQ(fake_->text_jobs()[0].pages[0].size(), kMaxTextLength);
  // The next job starts afresh.
  printer_.On();
  printer_.Print("small", false);
  EXPECT_TRUE(printer_.CloseJob("pages", Hold()).ok());
  ASSERT_EQ(fake_->text_jobs().size(), 2u);

  EXPECT_EQ(printer_.MakeDevice('R', 7, "labels"), "OK");
  printer_.AssignDevice(7, "raw");
  printer_.On();
  // Raw jobs have the same limit, counted per raw job.
  for (int i = 0; i < 16; ++i) printer_.Print(chunk, false);
  EXPECT_EQ(ErrorNumber([&] { printer_.Print("y", false); }), vberr::kOutOfStringSpace);
  EXPECT_TRUE(printer_.CloseJob("raw", Hold()).ok());
  ASSERT_EQ(fake_->raw_jobs().size(), 1u);
  EXPECT_EQ(fake_->raw_jobs()[0].bytes.size(), kMaxTextLength);
}

TEST_F(PrinterTest, WithoutAnyPrinterInstalledPrintingSaysSo) {
  // No printers and no default: both Print with printing on and Settings raise 979.
  fake_->SetPrinters({}, "");
  printer_.On();
  EXPECT_EQ(ErrorNumber([&] { printer_.Print("x", true); }), printerr::kPrinting);
  EXPECT_EQ(ErrorNumber([&] { printer_.Settings(); }), printerr::kPrinting);
}

TEST_F(PrinterTest, AFailedTextJobIsReportedWithThePrintersReason) {
  printer_.On();
  printer_.Print("x", true);
  // The refusal comes after the text was printed, so it shows only at the close, which returns 979
  // with the backend's message as description.
  fake_->RefuseOpen("Office");
  const Status failed = printer_.CloseJob("t", Hold());
  EXPECT_TRUE(failed.Is(printerr::kPrinting));
  EXPECT_FALSE(failed.description().empty());
}

}  // namespace
}  // namespace orvik
