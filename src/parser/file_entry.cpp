// file_entry.cpp - parsing whole files: XMLNode::parseFile reads a file into
// memory, turns wide-character contents into 8-bit text, skips a byte-order
// mark and parses the text; xmlparser::parseFile (xmlParser.hpp) does the
// same to the text's last byte; XMLNode::openFileHelper also guesses and
// installs the file's encoding and ends the process when the file cannot be
// parsed.
#include "base/platform.h"

#include "base/characters.h"
#include "parser/parse_buffer.h"
#include "parser/parser.h"
#include "parser/wide_text.h"
#include "xmlParser.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "xmlParser.hpp"

using namespace xml_internal;

namespace {

inline void setCode(XMLResults* results, XMLError code) {
    if (results) results->errorCode = code;
}

// The size of the open file `f` (left at its end), or -1 when it has none
// (a pipe).  Measured in 64 bits also where long has 32 (Windows, 32-bit
// Linux with large-file offsets), so that a file of 2 GiB or more is told
// from one that cannot be measured.
long long fileSize(std::FILE* f) {
#ifdef _WIN32
    if (_fseeki64(f, 0, SEEK_END) != 0) return -1;
    return static_cast<long long>(_ftelli64(f));
#else
    if (fseeko(f, 0, SEEK_END) != 0) return -1;
    return static_cast<long long>(ftello(f));
#endif
}

// Reads the whole file into a new buffer followed by at least four zero
// bytes, enough to end it both as 8-bit text and as aligned wide text of
// any unit size.
// `*length` receives the number of bytes read.  Returns null with the code
// set when the file cannot be read.
//
// Refused before anything is read: a file whose size cannot be found (the
// seek or the position query fails, as for a pipe) with errorFileNotFound,
// since it cannot be read as a file; a file of 2 GiB or more (offsets into
// parsed text are 32-bit) and a buffer that cannot be allocated with
// errorNoXMLData, the code parseString gives for a text too long to parse
// and for memory exhaustion.  A file from which nothing can be read (a
// directory, say) gives errorNoXMLData like an empty one.
char* readWholeFile(const char* fileName, XMLResults* results, size_t* length) {
    std::FILE* f = fileName ? std::fopen(fileName, "rb") : nullptr;
    if (!f) {
        setCode(results, errorFileNotFound);
        return nullptr;
    }
    const long long size = fileSize(f);
    if (size < 0 || std::fseek(f, 0, SEEK_SET) != 0) {
        std::fclose(f);
        setCode(results, errorFileNotFound);
        return nullptr;
    }
    if (size == 0 || size > INT_MAX) {
        std::fclose(f);
        setCode(results, errorNoXMLData);
        return nullptr;
    }
    // The contents rounded up to whole 32-bit units, then one zero unit.
    size_t room = (static_cast<size_t>(size) + 3) / 4 * 4 + 4;
    char* buffer = static_cast<char*>(std::malloc(room));
    if (!buffer) {
        std::fclose(f);
        setCode(results, errorNoXMLData);
        return nullptr;
    }
    size_t got = std::fread(buffer, 1, static_cast<size_t>(size), f);
    std::fclose(f);
    if (got == 0) {
        std::free(buffer);
        setCode(results, errorNoXMLData);
        return nullptr;
    }
    std::memset(buffer + got, 0, room - got);
    *length = got;
    return buffer;
}

// Turns wide-character file contents into the locale's multibyte text: text
// behind a byte-order mark (UTF-16 or UTF-32, in the byte order the mark
// spells) through the platform's wide characters, text without one read in
// place as the platform's wide characters (the buffer is aligned and ends
// with a zero unit).  Releases the file buffer; null when the text cannot
// be converted.
char* convertWideText(char* buffer, size_t length) {
    const unsigned char* b = reinterpret_cast<const unsigned char*>(buffer);
    const WideMark mark = wideMarkOf(b, length);
    char* text = nullptr;
    if (mark.form == WideForm::host) {
        text = myWideCharToMultiByte(reinterpret_cast<wchar_t*>(buffer));
    } else {
        wchar_t* wide = readMarkedWideText(b, length, mark);
        if (wide) text = myWideCharToMultiByte(wide);
        std::free(wide);
    }
    std::free(buffer);
    return text;
}

}  // namespace

namespace {

// The file entry points share this: the file read whole, wide characters
// converted, a UTF-8 byte-order mark skipped.  With `wholeLength` an 8-bit
// text is parsed to its last byte (parseTerminated: a zero byte in it is
// reported); else it ends at its first zero byte, as parseString reads it.
XMLNode parseFileText(const char* fileName, const char* firstTag, XMLResults* results,
                      bool wholeLength) {
    if (results) {
        results->line = 0;
        results->column = 0;
    }
    size_t length = 0;
    char* buffer = readWholeFile(fileName, results, &length);
    if (!buffer) return XMLNode::emptyXMLNode;

    const char* text = buffer;
    bool wide = false;
    if (guessWideCharChars) {
        if (myIsTextWideChar(buffer, static_cast<int>(length))) {
            buffer = convertWideText(buffer, length);
            text = buffer;
            wide = true;
        } else if (length >= 3 && static_cast<unsigned char>(buffer[0]) == 0xEF &&
                   static_cast<unsigned char>(buffer[1]) == 0xBB &&
                   static_cast<unsigned char>(buffer[2]) == 0xBF) {
            text = buffer + 3;
            length -= 3;
        }
    }
    if (!buffer) {
        setCode(results, errorCharConversion);
        return XMLNode::emptyXMLNode;
    }
    // The file buffer ends with zero bytes, so the text is zero-terminated.
    XMLNode node = wholeLength && !wide ? parseTerminated(text, length, firstTag, results)
                                        : XMLNode::parseString(text, firstTag, results);
    std::free(buffer);
    return node;
}

}  // namespace

XMLNode XMLNode::parseFile(const char* fileName, const char* firstTag, XMLResults* results) {
    return parseFileText(fileName, firstTag, results, false);
}

XMLNode xmlparser::detail::parseWholeFile(const char* fileName, const char* firstTag,
                                          XMLResults* results) noexcept {
    return parseFileText(fileName, firstTag, results, true);
}

XMLNode XMLNode::openFileHelper(const char* fileName, const char* firstTag) {
    std::FILE* f = fileName ? std::fopen(fileName, "rb") : nullptr;
    if (f) {
        unsigned char head[200];
        size_t got = std::fread(head, 1, sizeof head, f);
        std::fclose(f);
        XMLCharEncoding guess = guessCharEncoding(head, static_cast<int>(got), 1);
        setGlobalOptions(guess, guessWideCharChars, dropWhiteSpace, removeCommentsInMiddleOfText);
    }

    XMLResults results = {errorNone, 0, 0};
    XMLNode node = parseFile(fileName, firstTag, &results);
    if (results.errorCode == errorNone) return node;

    // The tree of a warning is released before the process ends.
    node = emptyXMLNode;
    bool tagMissing = results.errorCode == errorFirstTagNotFound;
    // printf writes the message whole, whatever the length of the names.
    std::printf("XML Parsing error inside file '%s'.\n%s\nAt line %i, column %i.\n%s%s%s",
                fileName ? fileName : "", getError(results.errorCode), results.line, results.column,
                tagMissing ? "First Tag should be '" : "", tagMissing && firstTag ? firstTag : "",
                tagMissing ? "'.\n" : "");
    std::exit(255);
}
