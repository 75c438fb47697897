// record_reader.cpp - XMLRecordReader: reads its input in pieces into one
// buffer, lets the scanner (record_scanner.h) find where each record begins
// and ends, and parses each record with the library's parser straight from
// the buffer.  The buffer keeps only what is still needed: the record being
// read, or the construct the scanner reads next; everything before it has
// been counted (lines and columns) and is dropped.
#include "base/platform.h"

#include "xmlRecordReader.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

#include "base/characters.h"
#include "base/checks.h"
#include "parser/parse_buffer.h"
#include "parser/record_input.h"
#include "parser/record_scanner.h"
#include "parser/text_position.h"

using namespace xml_internal;

namespace {

constexpr size_t kDefaultBufferSize = 65536;
// Room for the UTF-8 bytes of any character and for the first bytes of any
// markup (a clear tag's open string is told from 9 bytes).
constexpr size_t kSmallestBufferSize = 16;
constexpr size_t kLargestBufferSize = size_t{1} << 30;
// A record of this many bytes or more is not parsed: the parser's offsets
// are 32-bit and it refuses such text with errorNoXMLData.
constexpr size_t kRecordLimit = INT_MAX;
// The bytes guessCharEncoding reads, as XMLNode::openFileHelper gives it.
constexpr size_t kGuessedBytes = 200;

}  // namespace

struct XMLPARSER_LOCAL XMLRecordReader::State {
    // Options: they hold from one open to the next.
    size_t bufferSize = kDefaultBufferSize;
    bool guessEncoding = true;

    RecordInput input;
    RecordScanner scanner;
    bool open = false;

    // The text from bufferOffset on: `length` bytes, then zero bytes (the
    // scanner's sentinel and slack).  The scanner reads on at scanAt.
    char* buffer = nullptr;
    size_t capacity = 0;  // bytes of text it has room for, besides the slack
    size_t length = 0;
    size_t scanAt = 0;
    long long bufferOffset = 0;
    bool atEnd = false;              // no byte of the input follows the buffer's
    XMLError readFault = errorNone;  // the code of a read that failed after them
    long long markBytes = 0;         // a UTF-8 mark before the text (offsets count it)

    // Lines and columns counted up to countedOffset of the text.
    TextPosition counted;
    long long countedOffset = 0;

    // The record being read.
    size_t recordAt = 0;
    long long recordOffset = 0;
    long long recordLine = 0;
    long long recordColumn = 0;
    bool recordTooLarge = false;  // its bytes are no longer kept

    // Where the clear tag that the last needMore left unfinished began.
    long long constructLine = 0;
    long long constructColumn = 0;

    // The end of the reading: published by the next call after the record
    // handed out with it (ended), then told by status().
    bool ending = false;
    bool ended = false;
    XMLError endCode = errorNone;
    long long endLine = 0;
    long long endColumn = 0;
    XMLError status = errorNone;
    long long statusLine = 0;
    long long statusColumn = 0;

    XMLError begin(const char* selection);
    void reset();
    bool next(XMLRecord* record);
    bool publishEnd();

    size_t indexOf(const char* p) const { return static_cast<size_t>(p - buffer); }
    void countTo(const char* p);
    void beginRecord(const char* at);
    void deliver(XMLRecord* record, const char* end);
    bool refill();
    bool resize(size_t room);
    // The zero bytes after the text: the scanner's sentinel and slack.
    void endWindow() { std::memset(buffer + length, 0, RecordScanner::kWindowSlack); }
    void endWith(XMLError code, long long line, long long column);
    void endAtCurrent(XMLError code);
};

// ---------------------------------------------------------------------------
// Opening and closing
// ---------------------------------------------------------------------------

void XMLRecordReader::State::reset() {
    input.close();
    scanner.reset();
    std::free(buffer);
    buffer = nullptr;
    capacity = length = scanAt = 0;
    bufferOffset = 0;
    atEnd = false;
    readFault = errorNone;
    markBytes = 0;
    counted = TextPosition();
    countedOffset = 0;
    recordAt = 0;
    recordOffset = recordLine = recordColumn = 0;
    recordTooLarge = false;
    constructLine = constructColumn = 0;
    ending = ended = false;
    endCode = status = errorNone;
    endLine = endColumn = statusLine = statusColumn = 0;
    open = false;
}

// After the source is opened: the selection, the form of the text, the
// encoding guessed and installed as XMLNode::openFileHelper installs it,
// and the buffer.
XMLError XMLRecordReader::State::begin(const char* selection) {
    XMLError code = scanner.select(selection);
    if (code == errorNone) code = input.start(guessWideCharChars != 0);
    if (code == errorNone && guessEncoding) {
        // Wide text is converted to UTF-8; 8-bit text is guessed from its
        // first bytes and its declaration (a refused guess leaves the
        // encoding as it was).
        XMLNode::XMLCharEncoding encoding = XMLNode::charEncodingUTF8;
        if (!input.wide()) {
            const size_t n = input.headLength() < kGuessedBytes ? input.headLength()
                                                                : kGuessedBytes;
            encoding = XMLNode::guessCharEncoding(const_cast<unsigned char*>(input.head()),
                                                  static_cast<int>(n), 1);
        }
        XMLNode::setGlobalOptions(encoding, guessWideCharChars, dropWhiteSpace,
                                  removeCommentsInMiddleOfText);
    }
    if (code == errorNone) {
        capacity = bufferSize;
        buffer = static_cast<char*>(std::malloc(capacity + RecordScanner::kWindowSlack));
        if (!buffer) code = errorNoXMLData;
    }
    if (code != errorNone) {
        reset();
        status = code;
        ended = true;
        return code;
    }
    endWindow();
    markBytes = static_cast<long long>(input.skipped());
    open = true;
    return errorNone;
}

// ---------------------------------------------------------------------------
// Positions
// ---------------------------------------------------------------------------

// Counts lines and columns up to `p` in the buffer (at or after where the
// count stands).
void XMLRecordReader::State::countTo(const char* p) {
    const long long to = bufferOffset + static_cast<long long>(indexOf(p));
    if (to <= countedOffset) return;
    XMLPARSER_ASSERT(countedOffset >= bufferOffset);
    counted.advance(XML_ByteTable, buffer + (countedOffset - bufferOffset), p);
    countedOffset = to;
}

void XMLRecordReader::State::beginRecord(const char* at) {
    countTo(at);
    recordAt = indexOf(at);
    recordOffset = markBytes + bufferOffset + static_cast<long long>(recordAt);
    recordLine = counted.line;
    recordColumn = counted.column;
    recordTooLarge = false;
}

// The record from recordAt up to `end`, parsed where it stands; the position
// of its fault translated into the whole input (its line 1 begins at the
// record's column).
void XMLRecordReader::State::deliver(XMLRecord* record, const char* end) {
    record->node = XMLNode();  // the tree before goes first
    record->line = recordLine;
    record->column = recordColumn;
    record->offset = recordOffset;
    record->errorLine = 0;
    record->errorColumn = 0;
    if (recordTooLarge || static_cast<size_t>(end - (buffer + recordAt)) >= kRecordLimit) {
        record->error = errorNoXMLData;
        recordTooLarge = false;
        return;
    }
    const size_t n = static_cast<size_t>(end - (buffer + recordAt));
    XMLResults results = {errorNone, 0, 0};
    record->node = parseTerminated(buffer + recordAt, n, nullptr, &results);
    record->error = results.errorCode;
    if (results.errorCode != errorNone && results.line > 0) {
        record->errorLine = recordLine + results.line - 1;
        record->errorColumn = results.line == 1 ? recordColumn + results.column - 1
                                                : results.column;
    }
}

void XMLRecordReader::State::endWith(XMLError code, long long line, long long column) {
    ending = true;
    endCode = code;
    endLine = line;
    endColumn = column;
}

// Ends with `code` at the end of the text read.
void XMLRecordReader::State::endAtCurrent(XMLError code) {
    countTo(buffer + length);
    endWith(code, counted.line, counted.column);
}

// ---------------------------------------------------------------------------
// Reading
// ---------------------------------------------------------------------------

// Gives the buffer room for `room` bytes of text (and the slack).
bool XMLRecordReader::State::resize(size_t room) {
    char* grown = static_cast<char*>(std::realloc(buffer, room + RecordScanner::kWindowSlack));
    if (!grown) return false;
    buffer = grown;
    capacity = room;
    return true;
}

// Drops what is no longer needed, makes room and reads more of the input
// after what is kept.  False when memory runs out.
bool XMLRecordReader::State::refill() {
    // Kept: the record being read (unless it has grown past what may be
    // parsed: its end is still looked for, its bytes are dropped), else
    // what the scanner reads on from.
    size_t keep = scanAt;
    if (scanner.inRecord() && !recordTooLarge) {
        if (length - recordAt >= kRecordLimit)
            recordTooLarge = true;
        else
            keep = recordAt;
    }
    countTo(buffer + keep);
    if (keep > 0) {
        std::memmove(buffer, buffer + keep, length - keep);
        bufferOffset += static_cast<long long>(keep);
        length -= keep;
        scanAt -= keep;
        recordAt = recordAt >= keep ? recordAt - keep : 0;
    }

    // The scanner reads again what it could not finish: each refill reads
    // at least as many new bytes (unless the input ends), so that a long
    // construct read again and again costs no more than its length twice.
    const size_t rescan = length - scanAt;
    const size_t wanted = rescan > bufferSize / 2 ? rescan : bufferSize / 2;
    if (capacity - length < wanted) {
        // Half again, and at least a piece more than is kept; a record is
        // kept up to the length that may be parsed, not beyond.  (Sizes that
        // do not fit size_t, on 32-bit targets, are memory that runs out.)
        constexpr size_t kLargest = SIZE_MAX - RecordScanner::kWindowSlack;
        const size_t more = rescan > bufferSize ? rescan : bufferSize;
        if (length > kLargest - more) return false;
        const size_t least = length + more;
        size_t room = capacity <= kLargest / 3 * 2 ? capacity + capacity / 2 : kLargest;
        if (room < least) room = least;
        const size_t cap = kRecordLimit <= kLargest - bufferSize ? kRecordLimit + bufferSize
                                                                 : kLargest;
        if (room > cap && least <= cap) room = cap;
        if (!resize(room)) return false;
    } else if (capacity / 4 > bufferSize && length + bufferSize <= capacity / 4) {
        // A large record has gone: its room is given back.
        if (!resize(length + bufferSize)) return false;
    }

    constexpr size_t kLongestCharacter = 4;  // what converted wide text needs
    size_t got = 0;
    do {
        const long long n = input.read(buffer + length, capacity - length);
        if (n < 0) {
            readFault = input.fault();
            break;
        }
        if (n == 0) {
            atEnd = true;
            break;
        }
        length += static_cast<size_t>(n);
        got += static_cast<size_t>(n);
    } while (got < rescan && capacity - length >= kLongestCharacter);
    endWindow();
    return true;
}

// The end of the reading, told from now on by status().
bool XMLRecordReader::State::publishEnd() {
    ending = false;
    ended = true;
    open = false;
    status = endCode;
    statusLine = endLine;
    statusColumn = endColumn;
    input.close();
    return false;
}

bool XMLRecordReader::State::next(XMLRecord* record) {
    if (ending) return publishEnd();
    if (!open || ended) return false;
    for (;;) {
        const RecordScanner::Step step = scanner.scan(buffer + scanAt, buffer + length, atEnd);
        switch (step.event) {
            case RecordScanner::Event::recordBegins:
                beginRecord(step.at);
                scanAt = indexOf(step.next);
                break;
            case RecordScanner::Event::recordWhole:
                beginRecord(step.at);
                scanAt = indexOf(step.next);
                deliver(record, step.next);
                return true;
            case RecordScanner::Event::recordEnds:
                scanAt = indexOf(step.next);
                deliver(record, step.next);
                return true;
            case RecordScanner::Event::needMore:
                // A clear tag that goes on past the buffer: where it began is
                // kept, in case the input ends inside it.
                if (step.at && step.at != step.next) {
                    countTo(step.at);
                    constructLine = counted.line;
                    constructColumn = counted.column;
                }
                scanAt = indexOf(step.next);
                if (readFault != errorNone) {
                    endAtCurrent(readFault);
                    return publishEnd();
                }
                if (!refill()) {
                    endWith(errorNoXMLData, 0, 0);
                    return publishEnd();
                }
                break;
            case RecordScanner::Event::cut:
            case RecordScanner::Event::finished: {
                XMLError code = step.code;
                long long line = 0, column = 0;
                if (step.event == RecordScanner::Event::cut) {
                    if (step.at) countTo(step.at);
                    line = step.at ? counted.line : constructLine;
                    column = step.at ? counted.column : constructColumn;
                } else if (scanner.elementOpenOutsideRecord()) {
                    // Elements still open at the end: the parser reports them
                    // so, at the end of the text.
                    code = warningUnmatchedEndTag;
                    countTo(buffer + length);
                    line = counted.line;
                    column = counted.column;
                }
                endWith(code, line, column);
                if (!scanner.inRecord()) return publishEnd();
                // The record the end of the input cuts, as far as it goes.
                scanAt = length;
                deliver(record, buffer + length);
                return true;
            }
            case RecordScanner::Event::outOfMemory:
            case RecordScanner::Event::none: endWith(errorNoXMLData, 0, 0); return publishEnd();
        }
    }
}

// ---------------------------------------------------------------------------
// The interface
// ---------------------------------------------------------------------------

XMLRecordReader::XMLRecordReader() : state(new (std::nothrow) State) {}

XMLRecordReader::~XMLRecordReader() {
    if (state) state->reset();
    delete state;
}

XMLError XMLRecordReader::openFile(const char* fileName, const char* selection) {
    if (!state) return errorNoXMLData;
    state->reset();
    const XMLError code = state->input.openFile(fileName);
    if (code != errorNone) {
        state->status = code;
        state->ended = true;
        return code;
    }
    return state->begin(selection);
}

XMLError XMLRecordReader::openStream(std::FILE* stream, const char* selection) {
    if (!state) return errorNoXMLData;
    state->reset();
    if (!stream) {
        state->status = errorFileNotFound;
        state->ended = true;
        return errorFileNotFound;
    }
    state->input.openStream(stream);
    return state->begin(selection);
}

XMLError XMLRecordReader::openFunction(XMLReadFunction read, void* context, const char* selection) {
    if (!state) return errorNoXMLData;
    state->reset();
    if (!read) {
        state->status = errorFileNotFound;
        state->ended = true;
        return errorFileNotFound;
    }
    state->input.openFunction(read, context);
    return state->begin(selection);
}

bool XMLRecordReader::next(XMLRecord* record) {
    if (!state || !record) return false;
    return state->next(record);
}

XMLError XMLRecordReader::status() const { return state ? state->status : errorNoXMLData; }
long long XMLRecordReader::statusLine() const { return state ? state->statusLine : 0; }
long long XMLRecordReader::statusColumn() const { return state ? state->statusColumn : 0; }

void XMLRecordReader::close() {
    if (state) state->reset();
}

void XMLRecordReader::setBufferSize(std::size_t bytes) {
    if (!state) return;
    if (bytes == 0) bytes = kDefaultBufferSize;
    if (bytes > kLargestBufferSize) bytes = kLargestBufferSize;
    state->bufferSize = bytes < kSmallestBufferSize ? kSmallestBufferSize : bytes;
}

void XMLRecordReader::setGuessEncoding(bool guess) {
    if (state) state->guessEncoding = guess;
}
