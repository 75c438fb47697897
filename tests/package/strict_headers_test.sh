#!/usr/bin/env bash
# The public headers in a user's translation unit under strict warnings, as
# errors: xmlParser.h and xmlRecordReader.h as C++11, 14, 17 and 20 and
# xmlParser.hpp as C++17 and 20, each with g++ (and its -Wuseless-cast) and
# clang++.  Each program calls the headers' inline code and instantiates the
# companion's templates, so their bodies are checked too.  A compiler that is
# not installed is reported; the test is then skipped (77) unless another
# check failed.
#   strict_headers_test.sh SOURCE_DIR
set -uo pipefail
src=$(cd "${1:?usage: strict_headers_test.sh SOURCE_DIR}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
warnings=(-Wall -Wextra -Wpedantic -Wzero-as-null-pointer-constant -Wold-style-cast -Wshadow
  -Wcast-qual -Wconversion -Wsign-conversion -Wdouble-promotion -Werror)

cat >"$work/plain.cpp" <<'END'
#include "xmlParser.h"

int main() {
    XMLResults results;
    XMLNode doc = XMLNode::parseString("<a k='1'>t</a>", nullptr, &results);
    int it = 0;
    XMLNode child = doc.getChildNode("b", &it);
    ToXMLStringTool escape;
    XMLParserBase64Tool base64;
    const char* value = doc.getAttribute("k");
    char* text = doc.createXMLString();
    freeXMLString(text);
    return child.isEmpty() && value && escape.toXML("&") && base64.decodeSize("QQ==") == 1 ? 0 : 1;
}
END

cat >"$work/reader.cpp" <<'END'
#include "xmlRecordReader.h"

#include <cstring>

static long long readText(void* context, char* buffer, std::size_t capacity) {
    const char** text = static_cast<const char**>(context);
    std::size_t n = std::strlen(*text);
    if (n > capacity) n = capacity;
    std::memcpy(buffer, *text, n);
    *text += n;
    return static_cast<long long>(n);
}

int main() {
    const char* text = "<list><item>1</item></list>";
    XMLRecordReader reader;
    reader.setBufferSize(4096);
    reader.setGuessEncoding(false);
    XMLRecord record;
    long long lines = 0;
    if (reader.openFunction(&readText, &text, "list/item") != errorNone) return 1;
    while (reader.next(&record)) lines += record.line + record.column + record.offset;
    reader.close();
    return reader.status() == errorNone && lines > 0 && reader.statusLine() == 0 ? 0 : 1;
}
END

cat >"$work/companion.cpp" <<'END'
#include "xmlParser.hpp"

#include <cstdio>
#include <sstream>
#include <string>

int main() {
    XMLResults results;
    const XMLNode doc = xmlparser::parse("<?xml version='1.0'?><a k='1'>t<b/></a>", nullptr, &results);
    const XMLNode root = xmlparser::documentElement(doc);
    std::size_t total = 0;
    for (XMLNode c : xmlparser::children(root)) total += xmlparser::name(c).size();
    for (XMLNode c : xmlparser::children(root, "b")) total += xmlparser::text(c).size();
    for (XMLAttribute a : xmlparser::attributes(root)) total += a.value ? 1u : 0u;
    for (std::string_view t : xmlparser::texts(root)) total += t.size();
    for (XMLClear c : xmlparser::clears(root)) total += c.value ? 1u : 0u;
    for (const XMLContentEntry& e : xmlparser::contents(root)) total += e.kind == elementText ? 1u : 0u;
    total += xmlparser::attribute(root, "k", "0").size() + xmlparser::characterData(root).size();
    total += xmlparser::hasAttribute(root, "k") ? 1u : 0u;
    total += static_cast<std::size_t>(xmlparser::childCount(root, "b"));
    total += xmlparser::child(root, "b").isEmpty() ? 0u : 1u;
    std::ostringstream out;
    std::string pieces;
    const XMLError a = xmlparser::write(root, out);
    const XMLError b = xmlparser::write(root, [&](std::string_view piece) {
        pieces.append(piece);
        return true;
    }, false, 16);
    const XMLError c = xmlparser::write(root, stdout, true);
    const XMLNode file = xmlparser::parseFile("/nonexistent");
    return a == errorNone && b == errorNone && c == errorNone && file.isEmpty() && total > 0 ? 0 : 1;
}
END

failures=0
skipped=""
check() {  # compiler, standard, source, extra flags...
  local compiler=$1 standard=$2 source=$3
  shift 3
  if ! "$compiler" -std="$standard" "${warnings[@]}" "$@" -fsyntax-only -I"$src/include" \
      "$work/$source" 2>"$work/log"; then
    echo "FAIL: $source with $compiler -std=$standard:"
    head -n 30 "$work/log"
    failures=$((failures + 1))
  fi
}
for compiler in g++ clang++; do
  if ! command -v "$compiler" >/dev/null 2>&1; then
    skipped="$skipped $compiler"
    continue
  fi
  extra=()
  [ "$compiler" = g++ ] && extra=(-Wuseless-cast)
  for standard in c++11 c++14 c++17 c++20; do
    check "$compiler" "$standard" plain.cpp "${extra[@]}"
    check "$compiler" "$standard" reader.cpp "${extra[@]}"
  done
  for standard in c++17 c++20; do
    check "$compiler" "$standard" companion.cpp "${extra[@]}"
  done
done

if [ "$failures" -ne 0 ]; then
  echo "strict headers: $failures check(s) failed"
  exit 1
fi
if [ -n "$skipped" ]; then
  echo "not installed:$skipped (Debian packages g++, clang): skipped"
  exit 77
fi
echo "strict headers: xmlParser.h, xmlRecordReader.h (C++11 to 20) and xmlParser.hpp (C++17, 20) build clean with g++ and clang++"
