// xmltool.h - what the subcommands of the command-line tool share.
#ifndef XMLTOOL_H
#define XMLTOOL_H

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "xmlParser.h"

namespace xmltool {

// Options that apply to every subcommand.
struct GlobalOptions {
    bool autoEncoding = true;
    XMLNode::XMLCharEncoding encoding = XMLNode::charEncodingUTF8;
    // The library's three parse flags, as the tool installs them.
    char guessWideChars = 1;
    char dropWhiteSpace = 1;
    char removeCommentsInMiddleOfText = 1;
};

// Thrown by the subcommands for a usage error; main prints it on one line
// with a pointer to --help and exits with status 2.
struct UsageError {
    std::string message;
};

// The number of a document's first bytes that its encoding is guessed from
// (the library looks for a declaration in as many).
const size_t kEncodingHeadBytes = 200;

// Exit statuses.
enum { exitOk = 0, exitFailure = 1, exitUsage = 2 };

// The name a path is reported under: "<stdin>" for "-".
std::string displayName(const std::string& path);

// Why a file cannot be read as a document ("is a directory", or the
// system's message), or empty when it can be opened.
std::string fileProblem(const std::string& path);

// Reads a whole file, or standard input for "-".  On failure returns false
// and sets `problem` to what went wrong ("is a directory", or the system's
// message).
bool readInput(const std::string& path, std::vector<char>& bytes, std::string& problem);

// One document as a subcommand received it: the tree, the parse outcome,
// and what is needed to show the source of a diagnostic.
struct Parsed {
    std::string path;
    XMLNode document;
    XMLResults results{};
    // The input could not be read at all (then `problem` says why and
    // `results` holds errorFileNotFound).
    bool unreadable = false;
    std::string problem;
    // A regular file, which the library reads itself; else standard input,
    // a pipe or a device, read by the tool into `text`.
    bool regular = false;
    // The first bytes of the input, which the encoding is guessed from.
    std::vector<char> head;
    // The encoding that the parse ran under; diagnostics count characters
    // with it when they place the caret.
    XMLNode::XMLCharEncoding encoding = XMLNode::charEncodingUTF8;
    // Standard input, pipes and devices are read by the tool and kept here
    // (followed by a zero byte); regular files are read again only when a
    // diagnostic needs their text.
    bool textKept = false;
    std::vector<char> text;
    // Size of the input in bytes and the time the library took to parse it.
    long long size = 0;
    double seconds = 0;
};

// Parses a file (or standard input for "-") under the global options.
Parsed parseInput(const GlobalOptions& options, const std::string& path);

// The steps of parseInput, for callers that parse several documents at once
// under one set of library settings (check -j).  openInput reads what the
// parse needs before it runs: a regular file's first bytes, or the whole of
// standard input, a pipe or a device; it changes no library setting.
Parsed openInput(const std::string& path);
// The encoding the options choose for a document that starts with `head`:
// the one given, or the library's guess (charEncodingError when it fails).
XMLNode::XMLCharEncoding chooseEncoding(const GlobalOptions& options, const char* head,
                                        size_t length);
// Installs the library's process-wide settings: `encoding` and the options'
// flags.  False when the library refuses the encoding (charEncodingError),
// which leaves the encoding in force.
bool installSettings(const GlobalOptions& options, XMLNode::XMLCharEncoding encoding);
// Parses an opened input under the settings in force, changing none, so
// that several threads may parse different inputs at once.
void parseOpened(Parsed& parsed);

// Prints the outcome of a parse as compilers print diagnostics:
// "FILE:LINE:COLUMN: warning: MESSAGE" (or "error:"), then the source line
// and a caret under the column; "FILE: error: MESSAGE" without a position.
// Prints nothing for a clean parse.  Returns true when a tree came back
// (the parse succeeded, perhaps with warnings).
bool reportParse(FILE* out, const Parsed& parsed);
// The same report as text, for callers that print it later; returns what
// reportParse returns.
bool formatReport(const Parsed& parsed, std::string& out);

// The first line of a diagnostic: "NAME:LINE:COLUMN: warning: MESSAGE" (or
// "error:"), without the position when `line` is 0.
std::string diagnosticLine(const std::string& name, long long line, long long column, bool warning,
                           const std::string& message);

// The message of a result code without the library's "Error: " or
// "Warning: ": the diagnostic's kind says that already.
std::string plainMessage(XMLError code);

// Whether a parse outcome is a warning: the tree came back repaired, or
// held no element.
bool isWarning(XMLError code);

// Whether two names are the same as the library compares names: ASCII
// letters without regard to case, whatever the locale (names.cpp).
bool sameName(const char* a, const char* b);

int runCheck(const GlobalOptions& options, const std::vector<std::string>& args);
int runFormat(const GlobalOptions& options, const std::vector<std::string>& args);
int runGet(const GlobalOptions& options, const std::vector<std::string>& args);
int runStats(const GlobalOptions& options, const std::vector<std::string>& args);
int runEach(const GlobalOptions& options, const std::vector<std::string>& args);
int runBase64(const GlobalOptions& options, const std::vector<std::string>& args);

}  // namespace xmltool

#endif
