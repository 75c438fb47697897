// help.cpp - what xmltool's commands and options do, and the terminal help
// printed from it.
#include "help.h"

#include <cstring>
#include <string>

namespace xmltool {

namespace {

// Each entry pairs a term, printed in the first column after two spaces, with a text wrapped to
// its right. A term longer than 26 characters, such as this first synopsis at 31, moves its text
// to the next line.
const HelpEntry kCommands[] = {
    {"check [--strict] [-j N] FILE...",
     "Parse each file and report its warnings and errors on standard output as "
     "FILE:LINE:COLUMN: warning|error: MESSAGE, followed by the source line and a caret under the "
     "column. A document that the parser repaired (an end tag that closed the wrong element) is a "
     "warning: check still exits 0 for it unless --strict is given. With -j N the files are parsed "
     "on N threads; the reports keep the order of the command line."},
    {"format [OPTIONS] FILE|-",
     "Write the document formatted, one element per line indented by tabs (or compact with "
     "--compact), on standard output."},
    {"get FILE PATH[@ATTR]",
     "Print the text of the element at PATH (its texts and CDATA sections, joined; for an element "
     "that holds only elements, its compact XML), or the value of its attribute ATTR. PATH is a "
     "slash-separated list of element names. Its first step is the root element when it names the "
     "root, else one of the root's children: under a root catalogue, book/title means "
     "catalogue/book/title. A PATH that starts with / starts at the root; @ATTR alone is the root's "
     "attribute. A step name[n] picks the "
     "n-th element of that name, counted from 1. Names are compared ignoring ASCII case. A missing "
     "element or attribute prints FILE: no node at PATH (or no attribute, no text) on standard "
     "error."},
    {"each [--count] NAME FILE|- [PATH[@ATTR]]",
     "Read the document one record at a time, in memory bounded by the largest record, and print "
     "one line per record: the value at PATH inside it, as get prints values, or without PATH the "
     "record's compact XML. A record is an element named NAME (one inside another record is part "
     "of that record), or, for a NAME of the form catalogue/book, an element at that path from the "
     "root. PATH starts at the record: its first step is the record when it names it, else one of "
     "its children; @ATTR alone is the record's attribute. A record that lacks the value prints an "
     "empty line, so that line n always belongs to record n. A record that does not parse is "
     "reported on standard error as FILE:LINE:COLUMN: error: MESSAGE (its place in the whole input) "
     "and prints an empty line; the reading goes on, and each exits 1 at the end. --count prints "
     "only the number of records."},
    {"stats FILE|-",
     "Print the counts of elements, declarations, attributes, texts, comments, CDATA sections, "
     "document types and PRE blocks, the maximum depth, the size and the parse time; and the "
     "throughput for inputs of 1 MB or more."},
    {"base64 encode|decode [FILE|-]",
     "Write the Base64 text of the bytes read, or the bytes of the Base64 text read."},
};

// These are listed under their own "format options" heading because they apply to the format
// command alone.
const HelpEntry kFormatOptions[] = {
    {"--compact", "Write everything on one line, without indentation."},
    {"--keep-whitespace", "Keep texts that are only white space, and texts untrimmed."},
    {"--keep-comments", "Keep comments that stand between the pieces of a text where they are."},
    {"--first-tag NAME",
     "Write only the element NAME: the root element, or its first child of that name."},
    {"-o OUT",
     "Write to the file OUT through the library's file writer, which adds a UTF-8 byte-order mark "
     "and an XML declaration line."},
};

const HelpEntry kGlobalOptions[] = {
    {"--encoding NAME",
     "The character encoding of the input: auto (the default: guessed from the document's first "
     "bytes and its declaration), utf8, legacy (one byte per character), sjis, gb2312, big5 or "
     "gbk."},
    {"--help, -h", "Print this help."},
    {"--version", "Print the library's version."},
};

const HelpEntry kExitStatus[] = {
    {"0", "Success; the documents may have had warnings (except under check --strict)."},
    {"1", "A document could not be read or parsed, or the value asked for is absent."},
    {"2", "A usage error: the command line itself is wrong."},
};

// Expands to an entries pointer, an entry count and a null paragraph, in that field order. The
// count comes from sizeof, so the argument must be an array itself, not a pointer to one.
#define XMLTOOL_ENTRIES(a) a, sizeof a / sizeof a[0], nullptr

// Sections print in this order. The "input" section has no entries and only a paragraph. printHelp
// would print a paragraph first and then the entries if a section had both.
const HelpSection kSections[] = {
    {"commands", XMLTOOL_ENTRIES(kCommands)},
    {"format options", XMLTOOL_ENTRIES(kFormatOptions)},
    {"options", XMLTOOL_ENTRIES(kGlobalOptions)},
    {"input", nullptr, 0,
     "FILE may be - for standard input, for each as for the other commands; each reads it as it "
     "comes, never whole. Files in UTF-16 or UTF-32 are converted to the multibyte encoding of the "
     "locale (LANG, LC_ALL) before they are parsed; each turns them into UTF-8."},
    {"exit status", XMLTOOL_ENTRIES(kExitStatus)},
};

#undef XMLTOOL_ENTRIES

// printHelp prints the first line as "name - summary", then "usage: synopsis". The count is taken
// from the array, so adding a section needs no other change.
const Help kHelp = {"xmltool", "check, format, query and measure XML documents, convert Base64",
                    "xmltool [--encoding NAME] COMMAND ARGS...", kSections,
                    sizeof kSections / sizeof kSections[0]};

// Wrapped lines stay within this many columns, unless a single word is longer than the space it
// starts in.
const size_t kWidth = 80;
// The column where every entry's text begins, whether it follows its term or starts on a line of
// its own.
const size_t kTextColumn = 30;

// Prints `text` wrapped at kWidth, every line indented by `indent` columns
// except the first, which starts at column `at`.
void printWrapped(FILE* out, const char* text, size_t indent, size_t at) {
    // A word longer than the room left is never wrapped before it while lineStart is true. The
    // first word therefore always prints where the line starts, even if it overflows.
    size_t column = at;
    bool lineStart = true;
    while (*text) {
        // Only spaces separate words, so tabs or newlines in a text stay inside the word they
        // touch.
        const size_t word = std::strcspn(text, " ");
        // For example, at column 75 a 5-character word would need 75 + 1 + 5 = 81 > 80 columns, so
        // it moves to a new line indented to `indent`.
        if (!lineStart && column + 1 + word > kWidth) {
            std::fprintf(out, "\n%*s", static_cast<int>(indent), "");
            column = indent;
            lineStart = true;
        }
        if (!lineStart) {
            std::fputc(' ', out);
            column++;
        }
        std::fwrite(text, 1, word, out);
        column += word;
        lineStart = false;
        text += word;
        while (*text == ' ') text++;
    }
    // An empty text still ends its line, so a following term starts on a fresh line.
    std::fputc('\n', out);
}

}  // namespace

// Gives callers the same tables that printHelp prints from.
const Help& help() { return kHelp; }

// Sections are separated by a blank line and a "title:" heading. Within a section, entries follow
// any paragraph.
void printHelp(FILE* out) {
    std::fprintf(out, "%s - %s\nusage: %s\n", kHelp.name, kHelp.summary, kHelp.synopsis);
    for (size_t s = 0; s < kHelp.count; s++) {
        const HelpSection& section = kHelp.sections[s];
        std::fprintf(out, "\n%s:\n", section.title);
        if (section.paragraph) {
            std::fputs("  ", out);
            // The two spaces already written put the cursor at column 2, so the first line and the
            // wrapped lines align.
            printWrapped(out, section.paragraph, 2, 2);
        }
        for (size_t i = 0; i < section.count; i++) {
            const HelpEntry& e = section.entries[i];
            const std::string term = std::string("  ") + e.term;
            std::fputs(term.c_str(), out);
            // A term too wide for its column puts its text on the next line.
            if (term.size() + 2 > kTextColumn) {
                std::fprintf(out, "\n%*s", static_cast<int>(kTextColumn), "");
            } else {
                // When the term fits, term.size() is at most 28, so at least two spaces separate
                // it from its text. For "  --keep-whitespace" (19 columns), 11 spaces bring the
                // cursor to column 30.
                std::fprintf(out, "%*s", static_cast<int>(kTextColumn - term.size()), "");
            }
            // In both branches the cursor now stands at kTextColumn, which is why `at` equals
            // `indent` here.
            printWrapped(out, e.text, kTextColumn, kTextColumn);
        }
    }
}

}  // namespace xmltool
