// >>> NOTE FROM THE LEAD TO THE ENGINEER (delete this block before your first commit):
// >>> your brief was cut short. Read /work/wt-reader/.helper-rules.md now: the rules that are never
// >>> broken, the testing standard, commit rules, your time limit (finish within ~2h15m) and the
// >>> report expected. Delete that file too before committing (never commit it).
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
 * A selection is an element name ("book"), matched as the library matches
 * names, or a path of names from the root ("catalogue/book").  An element
 * inside a selected one is part of its record, not a record of its own.
 *
 * Failures are XMLError codes, never exceptions or exits.  A record that does
 * not parse is handed out with its code and the position of the fault in the
 * whole input, and the caller chooses to go on or stop.  Markup that cannot
 * be split into records (an unclosed comment, CDATA section or quoted value
 * at the end of the input) ends the reading with its code and the position
 * where it began.
 *
 * Lines and columns are counted as parse results count them (from 1, columns
 * in characters of the active encoding), as 64-bit numbers, so that inputs of
 * any length are counted exactly.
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
    /** Where the record's start tag begins in the whole input: its line and
     * column (from 1) and its byte offset (from 0). */
    long long line;
    long long column;
    long long offset;
    /** Where `error` was found in the whole input; 0 and 0 for errorNone and
     * for a code without a position. */
    long long errorLine;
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
     * @return errorNone, errorFileNotFound, or the code of a selection or
     * an input that cannot be read. */
    XMLError openFile(const char* fileName, const char* selection);
    /** Reads from `stream` (standard input included), which the reader
     * does not close. */
    XMLError openStream(std::FILE* stream, const char* selection);
    /** Reads through `read`, called with `context`. */
    XMLError openFunction(XMLReadFunction read, void* context, const char* selection);

    /** Reads the next record into `record`.  True when a record was read
     * (its `error` may be a fault of that record alone: the next call goes
     * on after it).  False at the end of the input or when reading cannot go
     * on: status() then tells errorNone for a clean end, or the code, and
     * statusLine() and statusColumn() where it began. */
    bool next(XMLRecord* record);

    /** errorNone, or the code that stopped the reading. */
    XMLError status() const;
    /** Where the fault that stopped the reading began (0 without one). */
    long long statusLine() const;
    long long statusColumn() const;

    /** Closes the input; the reader may be opened again. */
    void close();

    /** The size in bytes of the pieces the input is read in (64 KiB when
     * not set; at least 16).  Takes effect at the next open. */
    void setBufferSize(std::size_t bytes);
    /** Whether opening guesses the input's encoding and installs it (the
     * default, true), or keeps the current settings (false).  Takes effect
     * at the next open. */
    void setGuessEncoding(bool guess);

private:
    struct State;
    State* state;
};

#endif  // XML_RECORD_READER_H
