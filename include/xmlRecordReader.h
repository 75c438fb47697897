/**
 * @file xmlRecordReader.h
 * @brief Reading a document of any size one record at a time: each element
 * that a selection names is handed out as a tree of its own, in memory
 * bounded by the largest record plus the reader's buffer.
 *
 * The reader reads its input in pieces (a file, a `FILE*` such as standard
 * input, or a read function), finds where each selected element begins and
 * ends, and parses that element with the library's own parser under the
 * current settings (XMLNode::setGlobalOptions).  Nothing else of the document
 * is kept: the caller keeps or drops each record's tree, whose handles live
 * on after the reader is gone.
 *
 * <b>Selections.</b> A selection is an element name ("book"), matched at any
 * depth, or a path of names from the root ("catalogue/book"; a leading "/"
 * may say so, and "/book" names a root element book), matched as the
 * library matches names (ignoring ASCII case).  Every top-level element is a
 * root.  Declarations and processing instructions (`<?...?>`) are never
 * records and never count in a path (the parser keeps open one that its
 * `?>` does not close, such as `<?xml ...?>` at the top: end tags close it
 * as they close elements).  An element inside a selected one is
 * part of its record, not a record of its own.  A selection that names
 * nothing (null, empty, an empty step, a step holding white space, "<", ">"
 * or "=") is refused with errorNoElements.
 *
 * <b>Reading the markup.</b> Records are found as the parser reads markup:
 * comments, CDATA sections, document types, PRE blocks, processing
 * instructions and quoted attribute values hide what they hold; a multibyte
 * character of the active encoding is stepped over whole (a Shift-JIS trail
 * byte equal to "<" starts no tag).  End tags close as the parser's recovery
 * closes them: an end tag closes the innermost open element it names and
 * every element opened after it.  One that names an element outside the
 * record ends the record before it (the record's parse then warns of its
 * element left open).  One that names no open element is passed over; inside
 * a record, the record's parse fails on it (errorUnmatchedEndTag) and the
 * reading goes on after the record.
 *
 * <b>Encodings.</b> When it opens, the reader looks at the first bytes as
 * XMLNode::parseFile and XMLNode::openFileHelper do.  With the setting
 * guessWideCharChars (the default), a UTF-8 byte-order mark is skipped (byte
 * offsets still count it), and text in UTF-16 or UTF-32 behind a byte-order
 * mark of either order, or in the platform's wide characters as parseFile
 * recognises them, is converted to UTF-8 as it is read (surrogate pairs and
 * units cut by the pieces of the input included); its byte offsets count the
 * bytes of that UTF-8 text.  A unit that stands for no character ends the
 * reading with errorCharConversion.  Then, unless setGuessEncoding(false) was
 * called, the encoding is installed for the whole process, as openFileHelper
 * installs it: UTF-8 for converted wide text, else the encoding that
 * XMLNode::guessCharEncoding guesses from the first 200 bytes and their
 * declaration (a guess it cannot make leaves the encoding as it was).  The
 * records are parsed, and the text is read, under the settings in force at
 * each call: do not change them while a reader is open.
 *
 * <b>Failures</b> are XMLError codes, never exceptions or exits.  A record
 * that does not parse is handed out with its code and the position of the
 * fault in the whole input, and the caller chooses to go on or stop; a record
 * that holds a zero byte fails with errorUnexpectedToken where it stands.  A
 * record of 2 GiB or more, which the parser refuses, is handed out with
 * errorNoXMLData and no tree (its bytes are dropped as soon as it grows past
 * that size), and the reading goes on after it.  The reading stops, with
 * status() telling why and where:
 * - at markup that the end of the input cuts, where that markup began:
 *   a comment, CDATA section, document type or PRE block gives
 *   errorUnmatchedClearTagEnd (the parser's code for it), an end tag
 *   errorMissingEndTagName, a start tag, declaration or processing
 *   instruction (one with an unclosed quoted value among them)
 *   errorUnexpectedToken.  A record that the end of the input cuts is handed
 *   out first, with what its parse gives;
 * - at the end of the input with an element (not a declaration) innermost
 *   of those still open outside the records: warningUnmatchedEndTag, at the
 *   end of the text (the parser's warning);
 * - when the input cannot be read (the function returns a negative number,
 *   or the stream reports an error): errorNoXMLData, at the end of the text
 *   read, after the records read whole before it;
 * - when memory runs out: errorNoXMLData, line and column 0.
 * An input without a byte gives errorNoXMLData when it is opened, as
 * parseFile gives it for an empty file.
 *
 * Lines and columns are counted as parse results count them (from 1, columns
 * in characters of the active encoding), as 64-bit numbers, so that inputs of
 * any length are counted exactly.
 *
 * <b>Memory:</b> the record being read and the buffer, whose room grows to
 * hold a record larger than it (by half again at most) and shrinks back after
 * it; and the names of the open elements.  A document type is held whole
 * while it is read; a comment or CDATA section outside the records is not.
 * Reading a file or stream of any size, in bounded memory, is the reader's
 * purpose; one reader belongs to one thread at a time.
 *
 * This header compiles as C++11, as xmlParser.h does.
 */
#ifndef XML_RECORD_READER_H
#define XML_RECORD_READER_H

#include <cstddef>
#include <cstdio>

#include "xmlParser.h"

/** Fills at most `capacity` bytes at `buffer` with the next bytes of the
 * input.  Returns how many it wrote, 0 at the end of the input, or a negative
 * number when the input cannot be read. */
typedef long long (*XMLReadFunction)(void* context, char* buffer, std::size_t capacity);

/** One record handed out by XMLRecordReader::next. */
struct XMLRecord {
    /** The record's tree: its root is the selected element.  Empty when
     * `error` is an error (errorNoXMLData or above); kept with a warning. */
    XMLNode node;
    /** errorNone, a warning (the tree is kept) or the record's parse error. */
    XMLError error;
    /** The line (from 1) where the record's start tag begins in the whole
     * input. */
    long long line;
    /** The column (from 1, in characters) where the record's start tag
     * begins. */
    long long column;
    /** The byte offset (from 0) of the record's start tag in the whole
     * input. */
    long long offset;
    /** The line where `error` was found in the whole input; 0 for errorNone
     * and for a code without a position. */
    long long errorLine;
    /** The column where `error` was found (its line 1 is the record's
     * line, counted on from the record's column); 0 without a position. */
    long long errorColumn;
};

/** Reads the records of a document one at a time. */
class XMLPARSER_API XMLRecordReader {
public:
    /** A closed reader. */
    XMLRecordReader();
    /** Closes the reader (and the file it opened). */
    ~XMLRecordReader();
    XMLRecordReader(const XMLRecordReader&) = delete;
    XMLRecordReader& operator=(const XMLRecordReader&) = delete;

    /** Opens the file `fileName` to read the records that `selection` names.
     * @return errorNone, errorFileNotFound, errorNoElements for a selection
     * that names nothing, or errorNoXMLData for an input without a byte (or
     * when memory runs out).  After a failure, next() returns false and
     * status() tells the same code. */
    XMLError openFile(const char* fileName, const char* selection);
    /** Reads from `stream` (standard input included), which the reader
     * does not close; errorFileNotFound for a null stream, else as openFile. */
    XMLError openStream(std::FILE* stream, const char* selection);
    /** Reads through `read`, called with `context` (errorFileNotFound for a
     * null function, else as openFile). */
    XMLError openFunction(XMLReadFunction read, void* context, const char* selection);

    /** Reads the next record into `record` (its tree before is released
     * first).  True when a record was read (its `error` may be a fault of
     * that record alone: the next call goes on after it).  False at the end
     * of the input or when reading cannot go on, and at every call after
     * (and for a null `record`, which reads nothing): status() then tells
     * errorNone for a clean end, or the code, and statusLine() and
     * statusColumn() where it began. */
    bool next(XMLRecord* record);

    /** errorNone, or the code that stopped the reading (or the opening). */
    XMLError status() const;
    /** The line where the fault that stopped the reading began (0 without
     * one). */
    long long statusLine() const;
    /** The column where the fault that stopped the reading began (0 without
     * one). */
    long long statusColumn() const;

    /** Closes the input (and the file it opened) and forgets the reading,
     * status included; the reader may be opened again. */
    void close();

    /** The room of the reader's buffer in bytes (64 KiB when not set or 0;
     * from 16 to 1 GiB): the input is read in pieces of up to its free room,
     * and a record larger than it grows it.  Takes effect at the next open. */
    void setBufferSize(std::size_t bytes);
    /** Whether opening installs the input's encoding, guessed from its first
     * bytes as XMLNode::openFileHelper guesses and installs it (true, the
     * default), or keeps the current settings (false; wide text is still
     * converted to UTF-8).  Takes effect at the next open. */
    void setGuessEncoding(bool guess);

private:
    struct State;
    State* state;
};

#endif  // XML_RECORD_READER_H
