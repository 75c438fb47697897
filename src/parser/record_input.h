// record_input.h - the record reader's input: a file, a stream or a read
// function, read in pieces.  Its form is told from its first bytes as the
// file entry points tell it (a UTF-8 byte-order mark, UTF-16 or UTF-32 behind
// a mark, the platform's wide characters), and wide text is converted to
// UTF-8 as it is read, so that the reader sees 8-bit text of any length.
#ifndef XMLPARSER_PARSER_RECORD_INPUT_H
#define XMLPARSER_PARSER_RECORD_INPUT_H

#include <cstddef>
#include <cstdio>

#include "parser/wide_text.h"
#include "xmlParser.h"
#include "xmlRecordReader.h"

namespace xml_internal {

class RecordInput {
public:
    // How many of the first bytes tell the form and the encoding: what
    // myIsTextWideChar samples (256 units of up to 4 bytes), which is more
    // than the 200 bytes guessCharEncoding reads.
    static constexpr size_t kHeadBytes = 1024;

    RecordInput() = default;
    RecordInput(const RecordInput&) = delete;
    RecordInput& operator=(const RecordInput&) = delete;
    ~RecordInput() { close(); }

    // The sources.  A file is opened here ("rb") and closed by close(); a
    // stream is the caller's and stays open.  errorFileNotFound when the
    // file cannot be opened.
    XMLError openFile(const char* fileName);
    void openStream(std::FILE* stream);
    void openFunction(XMLReadFunction read, void* context);

    // Reads the first bytes and tells the form: with `lookForMarks` (the
    // setting guessWideCharChars, as for parseFile), wide text (behind a
    // UTF-16 or UTF-32 mark, or the platform's wide characters as
    // myIsTextWideChar tells them) is converted from here on, and a UTF-8
    // mark is skipped.  errorNoXMLData for an input without a byte (as
    // parseFile gives for an empty file), for one whose first read fails, or
    // when memory runs out.
    XMLError start(bool lookForMarks);

    // The first bytes as read (mark included), for the encoding guess.
    const unsigned char* head() const { return raw_; }
    size_t headLength() const { return headLength_; }
    // Whether the text is wide text converted to UTF-8.
    bool wide() const { return wide_; }
    // The bytes of a UTF-8 mark skipped (0 or 3): offsets in the input
    // count them.
    size_t skipped() const { return skipped_; }

    // Reads at most `room` bytes of 8-bit text into `out` (for wide text,
    // `room` is at least 4).  Returns how many, 0 at the end of the input,
    // or -1 when it cannot be read (fault() tells the code).
    long long read(char* out, size_t room);
    // errorNoXMLData for a read that failed, errorCharConversion for wide
    // text that cannot be converted.
    XMLError fault() const { return fault_; }

    // Forgets the source (closing a file opened here) and the bytes read.
    void close();

private:
    // Reads from the source; 0 at its end (which is then never read
    // again), -1 when a read fails (and at every call after).
    long long readSource(void* out, size_t room);
    // Moves the bytes not yet taken to the front of `raw_` and reads more
    // after them; false when a read fails.
    bool refillRaw();
    long long readWide(char* out, size_t room);

    std::FILE* file_ = nullptr;
    bool ownsFile_ = false;
    XMLReadFunction function_ = nullptr;
    void* context_ = nullptr;
    bool sourceAtEnd_ = false;
    bool sourceFailed_ = false;

    unsigned char* raw_ = nullptr;  // bytes read but not yet taken
    size_t rawRoom_ = 0;
    size_t rawStart_ = 0;
    size_t rawEnd_ = 0;
    size_t headLength_ = 0;

    bool wide_ = false;
    WideToUtf8 converter_{WideForm::host};
    size_t skipped_ = 0;
    XMLError fault_ = errorNone;
};

}  // namespace xml_internal

#endif  // XMLPARSER_PARSER_RECORD_INPUT_H
