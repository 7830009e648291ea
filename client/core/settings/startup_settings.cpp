/*
 * Builds settings texts from the settings file and from the command line and feeds them to
 * SettingsParse in that order, so a command-line pair overrides the same key from the file. Each
 * text starts with the tag word "INI" and carries one pair per kept line or argument, quoted by
 * QuotedLine when its value holds blanks. DisplayMode is forced last, after both parses.
 */
#include "client/core/settings/startup_settings.h"

#include <fstream>
#include <iterator>
#include <sstream>

#include "engine/functions/text.h"

namespace orvik::client {
namespace {

// A line with a blank and no double quote: its value is put between quotes.
std::string QuotedLine(std::string_view line) {
  std::string out(line);
  // A line of one word, or one already holding a quote, is passed unchanged.
  if (out.find(' ') == std::string::npos || out.find('"') != std::string::npos) return out;
  const std::size_t equals = out.find('=');
  // NAME=my app becomes NAME="my app".
  if (equals != std::string::npos) out.insert(equals + 1, 1, '"');
  out += '"';
  return out;
}

}  // namespace

std::string SettingsFileText(std::string_view contents) {
  std::string text = "INI";
  std::size_t from = 0;
  while (from < contents.size()) {
    std::size_t end = contents.find_first_of("\r\n", from);
    if (end == std::string_view::npos) end = contents.size();
    const std::string_view line = TrimBlanks(contents.substr(from, end - from));
    // A CR LF pair ends one line, not two.
    from = end + (contents.substr(end, 2) == "\r\n" ? 2 : 1);
    // The test is on the trimmed line, so blanks before '#' or '*' still make a comment.
    if (line.empty() || line[0] == '#' || line[0] == '*') continue;
    text += ' ';
    text += QuotedLine(line);
  }
  return text;
}

std::optional<std::string> ReadSettingsFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  const std::string contents((std::istreambuf_iterator<char>(file)),
                             std::istreambuf_iterator<char>());
  // An empty file counts as no file, so the defaults stay.
  if (file.bad() || contents.empty()) return std::nullopt;
  return SettingsFileText(contents);
}

std::string CommandLineText(std::span<const std::string> args) {
  std::string text = "INI";
  for (const std::string& arg : args) {
    text += ' ';
    text += QuotedLine(TrimBlanks(arg));
  }
  return text;
}

void LoadStartupSettings(ClientSettings& settings, std::span<const std::string> args,
                         const ShellOutlets& outlets) {
  // The path uses pathHome as it is before this file is read; a PATHHOME inside the file does not
  // move it.
  if (const std::optional<std::string> fileText =
          ReadSettingsFile(settings.pathHome + kSettingsFileName)) {
    SettingsParse(*fileText, settings, outlets);
  }
  if (!args.empty()) {
    const std::string commandLine = CommandLineText(args);
    // A comma in any argument switches the separator for this parse, and it stays ',' afterwards.
    if (commandLine.find(',') != std::string::npos) settings.tagSeparator = ',';
    SettingsParse(commandLine, settings, outlets);
  }
  settings.displayMode = "TERMINAL";
}

}  // namespace orvik::client
