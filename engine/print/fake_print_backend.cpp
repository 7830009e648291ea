/*
 * Records print work in memory instead of printing it. Every backend made through Sharing, and
 * every channel any of them opens, points at one State, so their printers, refusals and jobs are
 * the same lists. A raw channel adds its RawJob at StartDoc and fills it in place until EndDoc.
 * PrintText checks the printer and pages, then adds a complete TextJob. Raw and text jobs draw
 * their ids from one counter.
 */
#include "engine/print/fake_print_backend.h"

#include <climits>
#include <utility>

namespace orvik {

struct FakePrintBackend::State {
  std::vector<std::string> printers;
  std::string defaultPrinter;
  std::set<std::string> refused;  // upper case
  std::vector<RawJob> rawJobs;
  std::vector<TextJob> textJobs;
  // Starts at 1 and only grows, so a recorded job id is non-zero, the spooler's mark of success.
  int nextJobId = 1;
  int openChannels = 0;
};

namespace {

// Only ASCII letters change; Latin-1 bytes above 0x7F stay as they are, so "é" and "É" do not
// match.
std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

class FakeRawChannel : public RawChannel {
 public:
  FakeRawChannel(std::shared_ptr<FakePrintBackend::State> state, std::string printer)
      : state_(std::move(state)), printer_(std::move(printer)) {
    ++state_->openChannels;
  }
  ~FakeRawChannel() override { Close(); }

  int StartDoc(const std::string& documentName) override {
    // job_ of 0 or more means a document is open; a second StartDoc returns 0 and leaves that
    // document going.
    if (closed_ || job_ >= 0) return 0;
    FakePrintBackend::RawJob job;
    job.jobId = state_->nextJobId++;
    job.printer = printer_;
    job.documentName = documentName;
    state_->rawJobs.push_back(job);
    // An index rather than a pointer, because later push_backs from any sharing channel may
    // reallocate rawJobs; nothing erases from it, so the index stays valid.
    job_ = static_cast<int>(state_->rawJobs.size()) - 1;
    return job.jobId;
  }

  int StartPage() override {
    if (closed_ || job_ < 0) return 0;
    ++state_->rawJobs[job_].pages;
    return 1;
  }

  int Write(std::string_view bytes) override {
    if (closed_ || job_ < 0) return 0;
    state_->rawJobs[job_].bytes.append(bytes);
    return bytes.size() > INT_MAX ? INT_MAX : static_cast<int>(bytes.size());
  }

  int EndPage() override { return closed_ || job_ < 0 ? 0 : 1; }

  int EndDoc() override {
    if (closed_ || job_ < 0) return 0;
    state_->rawJobs[job_].finished = true;
    job_ = -1;
    return 1;
  }

  // closed_ makes this run once, so the destructor after an explicit Close does not count the
  // channel down twice.
  int Close() override {
    if (closed_) return 0;
    if (job_ >= 0) EndDoc();
    closed_ = true;
    --state_->openChannels;
    return 1;
  }

 private:
  std::shared_ptr<FakePrintBackend::State> state_;
  std::string printer_;
  int job_ = -1;  // index in rawJobs of the open document
  bool closed_ = false;
};

}  // namespace

FakePrintBackend::FakePrintBackend(std::vector<std::string> printers, std::string defaultPrinter)
    : state_(std::make_shared<State>()) {
  SetPrinters(std::move(printers), std::move(defaultPrinter));
}

FakePrintBackend::~FakePrintBackend() = default;

void FakePrintBackend::SetPrinters(std::vector<std::string> printers, std::string defaultPrinter) {
  state_->printers = std::move(printers);
  state_->defaultPrinter = std::move(defaultPrinter);
}

void FakePrintBackend::RefuseOpen(const std::string& printer) {
  state_->refused.insert(Upper(printer));
}

PrintBackendFactory FakePrintBackend::Sharing() const {
  // The lambda holds its own copy of the shared pointer, and each new backend drops its fresh
  // State for it.
  return [state = state_]() -> std::unique_ptr<PrintBackend> {
    auto backend = std::make_unique<FakePrintBackend>();
    backend->state_ = state;
    return backend;
  };
}

const std::vector<FakePrintBackend::RawJob>& FakePrintBackend::raw_jobs() const {
  return state_->rawJobs;
}

const std::vector<FakePrintBackend::TextJob>& FakePrintBackend::text_jobs() const {
  return state_->textJobs;
}

int FakePrintBackend::open_channels() const { return state_->openChannels; }

std::vector<std::string> FakePrintBackend::Printers() { return state_->printers; }

// The default goes through Find, so a default missing from the list gives "" and a differently
// cased one gives the list's spelling.
std::string FakePrintBackend::DefaultPrinter() { return Find(state_->defaultPrinter); }

std::string FakePrintBackend::Find(const std::string& name) const {
  std::string key = Upper(name);
  if (key.empty()) return "";
  for (const std::string& printer : state_->printers) {
    if (Upper(printer) == key) return printer;
  }
  return "";
}

std::unique_ptr<RawChannel> FakePrintBackend::OpenRaw(const std::string& printer) {
  std::string name = Find(printer);
  // Refusal is checked on the list's spelling, upper-cased: RefuseOpen("labels") refuses a printer
  // listed as "Labels".
  if (name.empty() || state_->refused.count(Upper(name)) > 0) return nullptr;
  return std::make_unique<FakeRawChannel>(state_, name);
}

int FakePrintBackend::PrintText(const std::string& printer, const std::string& title,
                                const std::vector<std::string>& pages, const PageSettings& settings,
                                std::string* error) {
  std::string name = Find(printer);
  std::string reason;
  // The first failing check wins: unknown printer, then refused, then no pages.
  if (name.empty()) {
    reason = "The printer " + printer + " is not known to the print server";
  } else if (state_->refused.count(Upper(name)) > 0) {
    reason = "The printer " + name + " does not accept jobs";
  } else if (pages.empty()) {
    reason = "There is nothing to print";
  }
  if (!reason.empty()) {
    if (error != nullptr) *error = reason;
    return 0;
  }
  TextJob job;
  job.jobId = state_->nextJobId++;
  job.printer = name;
  job.title = title;
  job.pages = pages;
  job.settings = settings;
  state_->textJobs.push_back(std::move(job));
  // Read back from the vector, since job was moved into it.
  return state_->textJobs.back().jobId;
}

}  // namespace orvik
