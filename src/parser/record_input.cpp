// record_input.cpp - the record reader's input, read in pieces: the source,
// the form of its text told from its first bytes, and wide text converted to
// UTF-8 as it comes.
#include "base/platform.h"

#include "parser/record_input.h"

#include <cstdlib>
#include <cstring>

#include "base/checks.h"
#include "parser/parser.h"
#include "parser/wide_text.h"

namespace xml_internal {

namespace {

// The pieces wide text is read in before it is converted; also the room of
// the first bytes.
constexpr size_t kRawPiece = 16384;
static_assert(kRawPiece >= RecordInput::kHeadBytes, "the first bytes fit one piece");

bool startsWithUtf8Mark(const unsigned char* b, size_t length) {
    return length >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF;
}

}  // namespace

XMLError RecordInput::openFile(const char* fileName) {
    close();
    file_ = fileName ? std::fopen(fileName, "rb") : nullptr;
    if (!file_) return errorFileNotFound;
    ownsFile_ = true;
    return errorNone;
}

void RecordInput::openStream(std::FILE* stream) {
    close();
    file_ = stream;
    ownsFile_ = false;
}

void RecordInput::openFunction(XMLReadFunction read, void* context) {
    close();
    function_ = read;
    context_ = context;
}

void RecordInput::close() {
    if (file_ && ownsFile_) std::fclose(file_);
    file_ = nullptr;
    ownsFile_ = false;
    function_ = nullptr;
    context_ = nullptr;
    sourceAtEnd_ = false;
    sourceFailed_ = false;
    std::free(raw_);
    raw_ = nullptr;
    rawRoom_ = rawStart_ = rawEnd_ = headLength_ = 0;
    wide_ = false;
    converter_ = WideToUtf8(WideForm::host);
    skipped_ = 0;
    fault_ = errorNone;
}

long long RecordInput::readSource(void* out, size_t room) {
    if (sourceFailed_) return -1;
    if (sourceAtEnd_ || room == 0) return 0;
    long long n = 0;
    if (file_) {
        n = static_cast<long long>(std::fread(out, 1, room, file_));
        if (n == 0 && std::ferror(file_)) return -1;
    } else if (function_) {
        n = function_(context_, static_cast<char*>(out), room);
        // A function that claims more bytes than it was given room for has
        // written past the room: its input cannot be trusted.
        if (n < 0 || static_cast<unsigned long long>(n) > room) n = -1;
    }
    if (n < 0) sourceFailed_ = true;  // and stays so
    if (n == 0) sourceAtEnd_ = true;
    return n;
}

bool RecordInput::refillRaw() {
    if (rawStart_ > 0) {
        std::memmove(raw_, raw_ + rawStart_, rawEnd_ - rawStart_);
        rawEnd_ -= rawStart_;
        rawStart_ = 0;
    }
    const long long n = readSource(raw_ + rawEnd_, rawRoom_ - rawEnd_);
    if (n < 0) return false;
    rawEnd_ += static_cast<size_t>(n);
    return true;
}

XMLError RecordInput::start(bool lookForMarks) {
    raw_ = static_cast<unsigned char*>(std::malloc(kRawPiece));
    if (!raw_) return errorNoXMLData;
    rawRoom_ = kRawPiece;
    // The first bytes, however few the source gives at a time.  A read that
    // fails after some of them is told when the reading comes to it.
    while (rawEnd_ < kHeadBytes && !sourceAtEnd_) {
        const long long n = readSource(raw_ + rawEnd_, kHeadBytes - rawEnd_);
        if (n < 0) break;
        rawEnd_ += static_cast<size_t>(n);
    }
    headLength_ = rawEnd_;
    if (rawEnd_ == 0) return errorNoXMLData;
    if (!lookForMarks) return errorNone;

    // As parseFile tells them: wide text (a mark, or the platform's wide
    // characters by their look), else a UTF-8 mark.  Only the first bytes
    // are looked at, whose count tells nothing of the input's: an odd count
    // (which parseFile takes for no wide text in a whole file) is not held
    // against them; a last odd byte is dropped at the end.
    const int judged = static_cast<int>(rawEnd_ & ~size_t{1});
    if (myIsTextWideChar(raw_, judged)) {
        const WideMark mark = wideMarkOf(raw_, rawEnd_);
        wide_ = true;
        converter_ = WideToUtf8(mark.form);
        rawStart_ = mark.length;
    } else if (startsWithUtf8Mark(raw_, rawEnd_)) {
        skipped_ = 3;
        rawStart_ = 3;
    }
    return errorNone;
}

long long RecordInput::read(char* out, size_t room) {
    if (fault_ != errorNone) return -1;
    if (wide_) return readWide(out, room);
    // The first bytes are handed out first, then the source's straight
    // into `out`.
    if (rawStart_ < rawEnd_) {
        const size_t n = rawEnd_ - rawStart_ < room ? rawEnd_ - rawStart_ : room;
        std::memcpy(out, raw_ + rawStart_, n);
        rawStart_ += n;
        return static_cast<long long>(n);
    }
    const long long n = readSource(out, room);
    if (n < 0) fault_ = errorNoXMLData;
    return n;
}

long long RecordInput::readWide(char* out, size_t room) {
    XMLPARSER_ASSERT(room >= 4);  // room for any character's UTF-8 bytes
    for (;;) {
        const size_t unit = converter_.unitSize();
        if (rawEnd_ - rawStart_ < unit && !sourceAtEnd_ && !refillRaw()) {
            fault_ = errorNoXMLData;
            return -1;
        }
        if (rawEnd_ - rawStart_ < unit) {
            // The end: bytes short of a unit are dropped, as the file entry
            // points drop them; a high surrogate cannot wait any longer.
            if (!sourceAtEnd_) continue;
            if (converter_.waiting()) {
                fault_ = errorCharConversion;
                return -1;
            }
            return 0;
        }
        size_t used = 0;
        const long long n =
            converter_.convert(raw_ + rawStart_, rawEnd_ - rawStart_, &used, out, room);
        if (n < 0) {
            fault_ = errorCharConversion;
            return -1;
        }
        rawStart_ += used;
        if (n > 0) return n;
        // Only a high surrogate was taken: its partner comes next.
    }
}

}  // namespace xml_internal
