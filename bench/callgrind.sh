#!/usr/bin/env bash
# Instructions per input byte of one parse + release and of one compact write
# of each document, ours against pugixml, counted by callgrind: unlike
# wall-clock time on a shared machine, these counts do not move with the
# load, so they show what a change of the hot paths gains.  xml_callgrind
# (bench/callgrind_driver.cpp) runs the operation once uncounted, then once
# inside the function that callgrind collects alone, so reading the file and
# setting up are left out.  pugixml parses with load_buffer and parse_full and
# writes with save and format_raw into a string (bench/engine_pugixml.cpp).
#
# The documents: the five of the corpus (bench/corpus_gen.cpp), and two real
# documents of Debian packages of different shapes, replicated (copies of the
# root's content inside one root of the same start tag) to the corpus size:
# iso_639-3.xml of iso-codes (a flat list of empty elements, each with
# five or six attributes, some names accented) and evdev.xml of xkb-data
# (elements nested five deep with short texts).  A package missing is installed with apt-get.
#
# Given xml_reader_bench, it also counts the reading of records.xml record by
# record (bench/reader_bench.cpp), one engine at a time: our record reader,
# our parseFile of the whole file and the release of its tree, libxml2's
# xmlTextReader expanding each record, and expat counting tags.  Only the
# engine's reading is collected (bench::measuredRead, in the child process
# that runs it; the parent's and the other children's files count nothing).
#
# Usage: bench/callgrind.sh <xml_callgrind binary> <xml_corpus binary>
#                           <work directory> [megabytes per document]
#                           [xml_reader_bench binary]
set -euo pipefail
driver=${1:?xml_callgrind binary}
corpus_gen=${2:?xml_corpus binary}
dir=${3:?work directory}
mb=${4:-3}
reader_bench=${5:-}

real_docs=(
  "iso-codes /usr/share/xml/iso-codes/iso_639-3.xml"
  "xkb-data /usr/share/X11/xkb/rules/evdev.xml"
)

install_missing() {  # <package>...
  local missing=""
  for p in "$@"; do dpkg -s "$p" >/dev/null 2>&1 || missing="$missing $p"; done
  [ -z "$missing" ] && return 0
  local sudo=""
  [ "$(id -u)" = 0 ] || sudo="sudo"
  echo "installing:$missing" >&2
  DEBIAN_FRONTEND=noninteractive $sudo apt-get update -q >&2
  # shellcheck disable=SC2086
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q $missing >&2
}

# Copies of the root element's content, between the root's own start and
# end tags, until the text reaches `bytes`; the prolog (declaration,
# comments, document type) is dropped.
replicate() {  # <source> <destination> <bytes>
  python3 - "$@" <<'EOF'
import re, sys
src, dst, target = sys.argv[1], sys.argv[2], int(sys.argv[3])
text = open(src, 'rb').read()
pos = 0
while True:
    pos = len(text) - len(text[pos:].lstrip())
    if text.startswith(b'<?', pos):
        pos = text.index(b'?>', pos) + 2
    elif text.startswith(b'<!--', pos):
        pos = text.index(b'-->', pos) + 3
    elif text.startswith(b'<!DOCTYPE', pos):
        close = text.index(b'>', pos)
        bracket = text.find(b'[', pos, close)
        pos = (text.index(b']', bracket) if bracket >= 0 else pos)
        pos = text.index(b'>', pos) + 1
    else:
        break
start_end = text.index(b'>', pos) + 1
end_start = text.rindex(b'</')
start, content, end = text[pos:start_end], text[start_end:end_start], text[end_start:].rstrip()
copies = max(1, (target - len(start) - len(end)) // len(content) + 1)
with open(dst, 'wb') as f:
    f.write(b'<?xml version="1.0" encoding="UTF-8"?>\n' + start + content * copies + end + b'\n')
EOF
}

count() {  # <library> <parse|write> <document>  -> instructions, or "-"
  local file=$dir/callgrind.out status=0
  valgrind --tool=callgrind --callgrind-out-file="$file" \
    --toggle-collect='bench::measuredParseRelease*' --toggle-collect='bench::measuredWrite*' \
    "$driver" "$1" "$2" "$3" >/dev/null 2>"$dir/callgrind.log" || status=$?
  if [ "$status" != 0 ]; then
    [ "$status" = 3 ] || { cat "$dir/callgrind.log" >&2; exit 1; }
    echo "-"  # the library was not built in
    return
  fi
  awk '/^summary:/ { print $2 }' "$file"
}

count_reading() {  # <engine> <document>  -> instructions, or "-"
  rm -f "$dir"/reading.out.*
  valgrind --tool=callgrind --callgrind-out-file="$dir/reading.out.%p" \
    --toggle-collect='bench::measuredRead*' \
    "$reader_bench" --runs 1 --engine "$1" "$2" record >/dev/null 2>"$dir/callgrind.log" ||
    { cat "$dir/callgrind.log" >&2; exit 1; }
  # No instruction at all: the engine was not built in.
  awk '/^summary:/ { total += $2 } END { if (total > 0) print total; else print "-" }' \
    "$dir"/reading.out.*
}

mkdir -p "$dir"
command -v python3 >/dev/null 2>&1 || install_missing python3
install_missing $(for d in "${real_docs[@]}"; do echo "${d%% *}"; done)
"$corpus_gen" "$dir" "$mb" >/dev/null
docs=()
for name in records attrs prose escaped mixed; do docs+=("$dir/$name.xml"); done
bytes=$(awk -v m="$mb" 'BEGIN { printf "%d", m * 1048576 }')
for d in "${real_docs[@]}"; do
  src=${d#* }
  dst=$dir/$(basename "$src" .xml)-x.xml
  replicate "$src" "$dst" "$bytes"
  docs+=("$dst")
done

for op in parse write; do
  [ "$op" = parse ] && title="parse + release" || title="compact write"
  printf '\n%s, instructions per input byte:\n\n' "$title"
  printf '| document | bytes | ours Ir/byte | pugixml Ir/byte | ours / pugixml |\n'
  printf '|---|---:|---:|---:|---:|\n'
  for doc in "${docs[@]}"; do
    size=$(stat -c %s "$doc")
    ours=$(count ours "$op" "$doc")
    peer=$(count pugixml "$op" "$doc")
    awk -v d="$(basename "$doc")" -v s="$size" -v o="$ours" -v p="$peer" 'BEGIN {
      if (p == "-") printf "| %s | %d | %.2f | - | - |\n", d, s, o / s
      else printf "| %s | %d | %.2f | %.2f | %.2fx |\n", d, s, o / s, p / s, o / p }'
  done
done

[ -n "$reader_bench" ] || exit 0
records=$dir/records.xml
size=$(stat -c %s "$records")
reader=$(count_reading reader "$records")
printf '\nreading %s record by record, instructions per input byte:\n\n' "$(basename "$records")"
printf '| engine | bytes | Ir/byte | this / reader |\n'
printf '|---|---:|---:|---:|\n'
for engine in reader parseFile libxml2 expat; do
  [ "$engine" = reader ] && n=$reader || n=$(count_reading "$engine" "$records")
  awk -v e="$engine" -v s="$size" -v n="$n" -v r="$reader" 'BEGIN {
    if (n == "-") printf "| %s | %d | - | - |\n", e, s
    else if (r == "-") printf "| %s | %d | %.2f | - |\n", e, s, n / s
    else printf "| %s | %d | %.2f | %.2fx |\n", e, s, n / s, n / r }'
done
