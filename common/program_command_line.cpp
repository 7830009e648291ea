/*
 * Wraps QCommandLineParser with the help and version options that every program shares. The
 * constructor registers them along with the application's name and version, and the caller then
 * adds its own options through the parser. Read parses argv, answers --help or --version itself
 * and returns an exit status, or nothing when the program should go on. UsageError and HelpText
 * produce the shared error and help formats.
 */
#include "common/program_command_line.h"

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>

namespace orvik::program {
namespace {

void Write(std::FILE* stream, const QString& text) {
  // The text is written in the local 8-bit encoding and flushed at once, so it appears before the
  // program ends or writes to the other stream.
  std::fputs(text.toLocal8Bit().constData(), stream);
  std::fflush(stream);
}

}  // namespace

QString ProjectVersion() { return QStringLiteral(ORVIK_VERSION); }

CommandLine::CommandLine(const QString& name, const QString& description,
                         const QString& versionNote)
    : name_(name),
      versionNote_(versionNote),
      help_(QStringList{"h", "help"}, "Shows this help and ends."),
      version_(QStringList{"v", "version"}, "Shows the version and ends.") {
  QCoreApplication::setApplicationName(name);
  QCoreApplication::setApplicationVersion(ProjectVersion());
  parser_.setApplicationDescription(description);
  // Qt's own help option also offers Qt's options, which these programs do not take.
  parser_.addOption(help_);
  parser_.addOption(version_);
}

std::optional<int> CommandLine::Read(int argc, char** argv) {
  QStringList arguments;
  // argv[0] is kept because the parser takes the first entry as the program's name.
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  // A failed parse, such as an unknown option, becomes the usage message and the status
  // kUsageStatus.
  if (!parser_.parse(arguments)) return UsageError(parser_.errorText());
  if (parser_.isSet(help_)) {
    Write(stdout, HelpText());
    return 0;
  }
  if (parser_.isSet(version_)) {
    QString line = name_ + ' ' + ProjectVersion();
    // The line is the name and version, followed by the note in parentheses only when a note is
    // set.
    if (!versionNote_.isEmpty()) line += " (" + versionNote_ + ')';
    Write(stdout, line + '\n');
    return 0;
  }
  return std::nullopt;
}

int CommandLine::UsageError(const QString& problem) const {
  Write(stderr, name_ + ": " + problem + "\nTry '" + name_ + " --help' for more information.\n");
  return kUsageStatus;
}

QString CommandLine::HelpText() const {
  // Without an application object the parser names the program "<executable_name>".
  QString text = parser_.helpText();
  // The first line is rewritten only when it starts with "Usage: " and holds " [options]" before
  // its end; everything in front of " [options]" becomes "Usage: " and the name.
  const qsizetype lineEnd = text.indexOf('\n');
  const qsizetype options = text.indexOf(" [options]");
  if (text.startsWith("Usage: ") && options > 0 && options < lineEnd)
    text.replace(0, options, "Usage: " + name_);
  // Notes follow after a blank line, and a final newline is added only if they lack one.
  if (!notes_.isEmpty()) text += '\n' + notes_ + (notes_.endsWith('\n') ? "" : "\n");
  return text;
}

}  // namespace orvik::program
