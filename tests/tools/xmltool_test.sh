#!/usr/bin/env bash
# Tests of the xmltool command-line tool: each subcommand, exit statuses,
# messages for bad usage and bad files, and standard input.
#   xmltool_test.sh PATH_TO_XMLTOOL
set -u
tool=${1:?usage: xmltool_test.sh PATH_TO_XMLTOOL}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

. "$here/expect.sh"

write_check_documents
printf '<r><x>&amp; more</x><y id="7"><z>deep</z></y></r>' > query.xml

# --- global options -------------------------------------------------------
expect "version" 0 "xmltool v2.39" -- "$tool" --version
"$tool" --help > help.txt 2>&1 && grep -q "usage: xmltool" help.txt && ok || bad "help"
# The help describes every command, and the options of check and each.
for term in "check \[--strict\] \[-j N\]" format get "each \[--count\] NAME FILE|-" stats base64; do
    grep -q "^  $term " help.txt && ok || bad "help lacks '$term'"
done
sed -n '/^input:/,/^$/p' help.txt | grep -qw each && ok || bad "help's input section lacks each"
# The help fits a terminal of 80 columns.
if awk 'length > 80 { exit 1 }' help.txt; then ok; else bad "help wider than 80 columns"; fi
expect_usage "no command" -- "$tool"
expect_stderr_is "no command" "xmltool: no command given; try 'xmltool --help'"
expect_usage "unknown command" -- "$tool" frobnicate
expect_stderr "unknown command" "unknown command 'frobnicate'"
expect_usage "unknown option" -- "$tool" --frobnicate check good.xml
expect_usage "unknown encoding" -- "$tool" --encoding ebcdic check good.xml
expect_usage "encoding needs value" -- "$tool" check good.xml --encoding

# --- check ----------------------------------------------------------------
expect "check good" 0 "" -- "$tool" check good.xml
warn_out=$'warn.xml:1:11: warning: Unmatched end tag \'</r>\'\n<r><a></r>\n          ^'
error_out=$'error.xml:2:9: error: Unexpected token found\n  <a b=>\n        ^'
expect "check warning" 0 "$warn_out" -- "$tool" check warn.xml
expect "check strict warning" 1 "$warn_out" -- "$tool" check --strict warn.xml
expect "check strict good" 0 "" -- "$tool" check good.xml --strict
expect "check error" 1 "$error_out" -- "$tool" check error.xml
expect "check missing" 1 "missing.xml: error: No such file or directory" -- "$tool" check missing.xml
expect "check several" 1 "$error_out" -- "$tool" check good.xml error.xml good.xml
expect "check stdin" 1 "${error_out/error.xml/<stdin>}" -- sh -c "\"$tool\" check - < error.xml"
expect_usage "check no file" -- "$tool" check
expect_usage "check bad option" -- "$tool" check --pedantic good.xml
expect "check directory" 1 ".: error: is a directory" -- "$tool" check .
ln -s missing.xml dangling.xml
expect "check dangling link" 1 "dangling.xml: error: No such file or directory" -- "$tool" check dangling.xml
printf '<r/>' > unreadable.xml
chmod 000 unreadable.xml
if [ -r unreadable.xml ]; then
    echo "(file permissions are not enforced here; the unreadable file is not tested)"
else
    expect "check unreadable" 1 "unreadable.xml: error: Permission denied" -- "$tool" check unreadable.xml
fi

# Where the caret goes: after tabs (kept, so that it lines up), after
# multibyte characters (one column each), at the end of a line cut short
# (lines longer than 80 characters are cut around the column), on a line of
# a CRLF file, and past a UTF-8 byte-order mark.
long=$(printf 'x%.0s' $(seq 200))
caret_cases=(
    $'\t<a>\t</b>|\t<a>\t</b>\n\t   \t    ^'
    $'<a>\xc3\xa9\xc3\xa9</b>|<a>\xc3\xa9\xc3\xa9</b>\n         ^'
    "<r>$long</b>|...${long:0:76}</b>"$'\n'"$(printf ' %.0s' $(seq 83))^"
    "<r>${long:0:20}</b>$long</r>|<r>${long:0:20}</b>${long:0:53}..."$'\n'"$(printf ' %.0s' $(seq 27))^"
    $'<r>\r\n</b>\r\n|</b>\n    ^'
    $'\xef\xbb\xbf<r></b>|<r></b>\n       ^'
)
for c in "${caret_cases[@]}"; do
    printf '%s' "${c%%|*}" > caret.xml
    out=$("$tool" check caret.xml)
    # Drop the first line (position and message) and compare the rest.
    if [ "${out#*$'\n'}" = "${c#*|}" ]; then ok; else bad "caret for $(printf '%q' "${c%%|*}"):"$'\n'"$out"; fi
done

# --- format ---------------------------------------------------------------
expect "format" 0 $'<r>\n\t<a k="v">text</a>\n\t<b/>\n</r>' -- "$tool" format good.xml
expect "format compact" 0 '<r><a k="v">text</a><b/></r>' -- "$tool" format --compact good.xml
expect "format stdin" 0 '<r><a k="v">text</a><b/></r>' -- sh -c "\"$tool\" format --compact - < good.xml"
printf '<r> a <!--c--> b </r>' > ws.xml
expect "format drops white space" 0 '<r>ab</r>' -- "$tool" format --compact ws.xml
expect "format keep comments" 0 '<r>a<!--c-->b</r>' -- "$tool" format --compact --keep-comments ws.xml
expect "format keep white space" 0 '<r> a <!--c--> b </r>' -- "$tool" format --keep-whitespace --keep-comments ws.xml
expect "format first tag" 0 '<a k="v">text</a>' -- "$tool" format --compact --first-tag A good.xml
expect "format first tag missing" 1 "" -- "$tool" format --first-tag nope good.xml
expect_stderr_is "format first tag missing" "good.xml: error: no element nope"
expect "format error" 1 "" -- "$tool" format error.xml
expect_stderr_is "format error" "$error_out"
expect_usage "format two files" -- "$tool" format good.xml good.xml
expect_usage "format bad option" -- "$tool" format --pretty good.xml
expect_usage "format -o without value" -- "$tool" format good.xml -o
expect "format -o" 0 "" -- "$tool" format --compact -o out.xml good.xml
if [ "$(head -c 3 out.xml | od -An -tx1 | tr -d ' ')" = "efbbbf" ] &&
   grep -q '<?xml version="1.0" encoding="utf-8"?>' out.xml &&
   grep -q '<r><a k="v">text</a><b/></r>' out.xml; then ok; else bad "format -o content: $(cat out.xml)"; fi
expect "format -o unwritable" 1 "" -- "$tool" format -o /nonexistent/dir/out.xml good.xml
expect_stderr_is "format -o unwritable" "/nonexistent/dir/out.xml: error: unable to open file for writing"

# --- get ------------------------------------------------------------------
expect "get text" 0 "& more" -- "$tool" get query.xml r/x
expect "get deep" 0 "deep" -- "$tool" get query.xml r/y/z
expect "get attribute" 0 "7" -- "$tool" get query.xml r/y@id
expect "get case-insensitive" 0 "7" -- "$tool" get query.xml R/Y@ID
# Only ASCII letters fold, also in a single-byte locale where the C library
# would fold "\xc4" and "\xe4" (A and a with diaeresis) too.
if locale -a 2>/dev/null | grep -qi '^en_US\.iso88591$'; then
    printf '<\xe4><\xe4>1</\xe4></\xe4>' > latin1.xml
    expect "get folds only ASCII" 1 "" -- env LC_ALL=en_US.ISO-8859-1 "$tool" --encoding legacy get latin1.xml "$(printf '\xc4/\xe4')"
    expect "get folds only ASCII below" 1 "" -- env LC_ALL=en_US.ISO-8859-1 "$tool" --encoding legacy get latin1.xml "$(printf '\xe4/\xc4')"
    expect "get same non-ASCII name" 0 "1" -- env LC_ALL=en_US.ISO-8859-1 "$tool" --encoding legacy get latin1.xml "$(printf '\xe4/\xe4')"
fi
# Each missing value exits 1 and says what is missing on standard error.
missing_cases=(
    "r/nope|query.xml: no node at r/nope"
    "r/y@nope|query.xml: no attribute nope at r/y"
    "q/x|query.xml: no node at q/x"
    "r[2]|query.xml: no node at r[2]"
    "r/y[2]|query.xml: no node at r/y[2]"
    "y/nope|query.xml: no node at y/nope"
    "/y/z|query.xml: no node at /y/z"
    "//y|query.xml: no node at //y"
    "y@nope|query.xml: no attribute nope at y"
)
for c in "${missing_cases[@]}"; do
    expect "get ${c%%|*}" 1 "" -- "$tool" get query.xml "${c%%|*}"
    expect_stderr_is "get ${c%%|*}" "${c#*|}"
done
# An element without texts prints its compact text when it holds elements,
# and nothing (an error) when it holds none.
expect "get element of elements" 0 '<y id="7"><z>deep</z></y>' -- "$tool" get query.xml r/y
expect "get root of elements" 0 '<r><a k="v">text</a><b/></r>' -- "$tool" get good.xml r
expect "get empty element" 1 "" -- "$tool" get good.xml r/b
expect_stderr_is "get empty element" "good.xml: no text at r/b"
printf '<r><m>t<c/>u</m><e><!--c--></e></r>' > mixed.xml
expect "get mixed element" 0 "tu" -- "$tool" get mixed.xml r/m
expect "get element with a comment" 1 "" -- "$tool" get mixed.xml e
expect_stderr_is "get element with a comment" "mixed.xml: no text at e"

# A path may start below the root: a first step that does not name the
# root is one of its children.  A first step that names the root is the
# root, even where the root holds an element of its own name; a leading /
# asks for the root by name.
printf '<a><b>top</b><a><b>inner</b><c>own</c></a><d x="1"/></a>' > nested.xml
relative_cases=(
    "a/b|top"
    "b|top"
    "/a/b|top"
    "a/a/b|inner"
    "A/a/B|inner"
    "a/c|"
    "d@x|1"
    "a[1]/d@x|1"
    "c|"
)
for c in "${relative_cases[@]}"; do
    if [ -z "${c#*|}" ]; then
        expect "get relative ${c%%|*}" 1 "" -- "$tool" get nested.xml "${c%%|*}"
    else
        expect "get relative ${c%%|*}" 0 "${c#*|}" -- "$tool" get nested.xml "${c%%|*}"
    fi
done
expect "get /c" 1 "" -- "$tool" get nested.xml /c
expect_stderr_is "get /c" "nested.xml: no node at /c"
printf '<a x="1"><a x="2"/></a>' > attrs.xml
expect "get @ATTR of the root" 0 "1" -- "$tool" get attrs.xml @x
expect "get /@ATTR of the root" 0 "1" -- "$tool" get attrs.xml /@x
expect "get @ATTR missing" 1 "" -- "$tool" get attrs.xml @y
expect_stderr_is "get @ATTR missing" "attrs.xml: no attribute y at /"
expect "get relative text" 0 "& more" -- "$tool" get query.xml x
expect "get relative deep" 0 "deep" -- "$tool" get query.xml y/z

printf '<?xml version="1.0"?>\n<!-- c --><doc><v>1</v></doc>' > decl.xml
expect "get below declaration" 0 "1" -- "$tool" get decl.xml doc/v
expect "get below declaration, relative" 0 "1" -- "$tool" get decl.xml v
expect "get stdin" 0 "1" -- sh -c "\"$tool\" get - doc/v < decl.xml"
expect "get pipe by name" 0 "1" -- sh -c "cat decl.xml | \"$tool\" get /dev/stdin doc/v"
expect "check pipe by name" 1 "${error_out/error.xml//dev/stdin}" -- sh -c "cat error.xml | \"$tool\" check /dev/stdin"
expect "get stdin missing" 1 "" -- sh -c "\"$tool\" get - doc/w < decl.xml"
expect_stderr_is "get stdin missing" "<stdin>: no node at doc/w"

# name[n] steps count from 1 at every level, the root's included; CDATA
# sections are text, joined with the texts around them in document order.
printf '<r><i n="1">one</i><j/><I n="2"><k>a</k><k>b<![CDATA[<c>]]>d</k></I><i v>' > many.xml
printf '<![CDATA[only]]></i></r>' >> many.xml
get_cases=(
    "r/i|one"
    "r/i[1]|one"
    "r[1]/i[2]@n|2"
    "r/i[2]/k[2]|b<c>d"
    "r/i[2]/K|a"
    "r/i[3]|only"
    "r/i[3]@v|"
    "i[2]/k[2]|b<c>d"
    "I[2]@n|2"
    "r/i@n|1"
)
for c in "${get_cases[@]}"; do
    expect "get ${c%%|*}" 0 "${c#*|}" -- "$tool" get many.xml "${c%%|*}"
done
expect "get i[4]" 1 "" -- "$tool" get many.xml "r/i[4]"
expect_stderr_is "get i[4]" "many.xml: no node at r/i[4]"

expect_usage "get usage" -- "$tool" get query.xml
for p in 'r/i[0]' 'r/i[x]' 'r/i[1' 'r/i[]' 'r/i[-1]' 'r/[2]' 'r//i' 'r/i@' '/' 'r/i[99999999999]'; do
    expect_usage "get bad path $p" -- "$tool" get many.xml "$p"
done

# --- each -----------------------------------------------------------------
# A record is an element of the name anywhere (but not inside a record), or
# at a path of names from the root; PATH is looked up inside each record as
# get looks it up in a document, and a value a record lacks is an empty line.
# The cases' lines are separated by commas, an empty line written "_".
cat > records.xml <<'XML'
<?xml version="1.0"?>
<catalogue>
  <book id="1"><title>One</title><price>10</price></book>
  <book id="2"><title>Two</title></book>
  <magazine><book id="m"><title>Inner</title></book></magazine>
  <BOOK id="3"><title>Three</title><extra><x/></extra></BOOK>
</catalogue>
XML
each_cases=(
    "book title|One,Two,Inner,Three"
    "catalogue/book title|One,Two,Three"
    "Catalogue/BOOK @id|1,2,3"
    "book @id|1,2,m,3"
    "book /book@id|1,2,m,3"
    "book book/title|One,Two,Inner,Three"
    "book price|10,_,_,_"
    "book extra|_,_,_,<extra><x/></extra>"
    "book @nope|_,_,_,_"
    "magazine book/title|Inner"
    "magazine title|_"
    "catalogue book@id|1"
    "catalogue book[2]/title|Two"
    "catalogue magazine|<magazine><book id=\"m\"><title>Inner</title></book></magazine>"
    "nothing title|"
)
for c in "${each_cases[@]}"; do
    args=${c%%|*}
    want=${c#*|}
    want=${want//,/$'\n'}
    # Trailing empty lines go, as the output's do in $(...).
    want=$(printf '%s' "${want//_/}")
    expect "each $args" 0 "$want" -- "$tool" each ${args% *} records.xml "${args#* }"
done
# One line per record, however many of them are empty.
lines=$("$tool" each book records.xml @nope | wc -l)
[ "$lines" = 4 ] && ok || bad "each of missing values: $lines lines, expected 4"
expect "each records" 0 '<book id="1"><title>One</title><price>10</price></book>
<book id="2"><title>Two</title></book>
<BOOK id="3"><title>Three</title><extra><x/></extra></BOOK>' -- "$tool" each catalogue/book records.xml
expect "each stdin" 0 $'One\nTwo\nInner\nThree' -- sh -c "\"$tool\" each book - title < records.xml"
expect "each pipe" 0 $'1\n2\n3' -- sh -c "cat records.xml | \"$tool\" each catalogue/book - @id"
expect "each --count" 0 "4" -- "$tool" each --count book records.xml
expect "each --count after" 0 "3" -- "$tool" each catalogue/book records.xml --count
expect "each --count none" 0 "0" -- "$tool" each --count nothing records.xml
printf '' > empty.xml
expect "each empty input" 1 "" -- "$tool" each --count book empty.xml
expect_stderr_is "each empty input" "empty.xml: error: No XML data"

# A record that does not parse is reported with its place in the whole
# input, prints an empty line and fails the run once all is read; a record
# the parser repaired is a warning and prints its value.
printf '<list>\n<item><v>1</v></item>\n<item><v>2</w></item>\n<item><v a=>3</v></item>\n<item><v>4</item>\n<item><v>5</v></item>\n</list>\n' > bad.xml
expect "each bad records" 1 $'1\n\n\n4\n5' -- "$tool" each item bad.xml v
expect_stderr_is "each bad records" "bad.xml:3:15: error: Unmatched end tag
bad.xml:4:13: error: Unexpected token found
bad.xml:5:18: warning: Unmatched end tag"
# The same places as check gives for the same records standing alone.
printf '<x>\n<item><v>2</w></item></x>' > alone.xml
"$tool" check alone.xml | head -n 1 | grep -q '^alone.xml:2:15: error: Unmatched end tag' && ok ||
    bad "check places the record's fault elsewhere: $("$tool" check alone.xml)"
expect "each --count bad records" 1 "5" -- "$tool" each --count item bad.xml
# An input that ends inside elements is repaired as the parser repairs a
# document (a warning, both for the record cut short and at the end).
printf '<list><item><v>1</v></item><item><v>2' > cut.xml
expect "each cut short" 0 $'1\n2' -- "$tool" each item cut.xml v
expect_stderr_is "each cut short" "cut.xml:1:38: warning: Unmatched end tag
cut.xml:1:38: warning: Unmatched end tag"
# Markup that cannot be split into records ends the reading where it began.
printf '<list><item><v>1</v></item><!-- never closed' > open.xml
expect "each unclosed comment" 1 "1" -- "$tool" each item open.xml v
expect_stderr_is "each unclosed comment" "open.xml:1:28: error: Unmatched clear tag end"

# The encoding is chosen from the first bytes as for the other commands: a
# Latin-1 "\xe9" read as UTF-8 would swallow the end tag after it.
printf '<list><item><v>caf\xe9</v></item><item><v>th\xe9</v></item></list>' > latin1rec.xml
expect "each Latin-1" 0 $'caf\xe9\nth\xe9' -- "$tool" each item latin1rec.xml v
printf '<r><i>\xe9</i></r>' > short1.xml
expect "each --encoding legacy" 0 $'<i>\xe9</i>' -- "$tool" --encoding legacy each i short1.xml
printf '\xef\xbb\xbf<r><i>1</i><i>2</x></i></r>' > bomrec.xml
expect "each after a byte-order mark" 1 "<i>1</i>" -- "$tool" each i bomrec.xml
expect_stderr_is "each after a byte-order mark" "bomrec.xml:1:20: error: Unmatched end tag"

expect "each missing" 1 "" -- "$tool" each book missing.xml
expect_stderr_is "each missing" "missing.xml: error: No such file or directory"
expect "each directory" 1 "" -- "$tool" each book .
expect_stderr_is "each directory" ".: error: is a directory"
expect_usage "each no FILE" -- "$tool" each book
expect_usage "each too many" -- "$tool" each book records.xml title extra
expect_usage "each --count with PATH" -- "$tool" each --count book records.xml title
expect_usage "each bad option" -- "$tool" each --all book records.xml
expect_usage "each bad PATH" -- "$tool" each book records.xml 'a//b'
expect_usage "each empty NAME" -- "$tool" each '' records.xml

# --- stats ----------------------------------------------------------------
"$tool" stats query.xml > stats.txt 2>&1
if grep -q '^elements: *4$' stats.txt && grep -q '^attributes: *1$' stats.txt &&
   grep -q '^texts: *2$' stats.txt && grep -q '^max depth: *3$' stats.txt &&
   grep -q "^bytes: *$(wc -c < query.xml)$" stats.txt && ! grep -q 'MB/s' stats.txt; then ok; else bad "stats: $(cat stats.txt)"; fi
# The verbatim sections are counted by kind.
printf '<!DOCTYPE r><r><!--a--><![CDATA[b]]><x><!--c--></x><PRE>p</PRE></r>' > kinds.xml
"$tool" stats kinds.xml > kinds.txt 2>&1
if grep -q '^comments: *2$' kinds.txt && grep -q '^CDATA sections: *1$' kinds.txt &&
   grep -q '^document types: *1$' kinds.txt && grep -q '^PRE blocks: *1$' kinds.txt &&
   ! grep -qi 'clear' kinds.txt; then ok; else bad "stats kinds: $(cat kinds.txt)"; fi
# A document of 1 MB or more also gets its throughput.
{ printf '<a>%.0s' $(seq 1000000); printf '</a>%.0s' $(seq 1000000); } > deep.xml
"$tool" stats deep.xml > deep.txt 2>&1
if grep -q '^elements: *1000000$' deep.txt && grep -q '^max depth: *1000000$' deep.txt &&
   grep -q '^throughput: .* MB/s$' deep.txt; then ok; else bad "stats deep: $(cat deep.txt)"; fi
expect "stats stdin" 0 "elements:        4" -- sh -c "\"$tool\" stats - < query.xml | head -n 1"
expect "stats missing" 1 "" -- "$tool" stats missing.xml
expect_stderr_is "stats missing" "missing.xml: error: No such file or directory"

# --- base64 ---------------------------------------------------------------
head -c 1000 /dev/urandom > blob.bin
"$tool" base64 encode blob.bin > blob.b64 && "$tool" base64 decode blob.b64 > blob.out &&
    cmp -s blob.bin blob.out && ok || bad "base64 file round trip"
sh -c "\"$tool\" base64 encode < blob.bin | \"$tool\" base64 decode -" > blob.out2 &&
    cmp -s blob.bin blob.out2 && ok || bad "base64 stdin round trip"
expect "base64 encode text" 0 "TWFu" -- sh -c "printf Man | \"$tool\" base64 encode"
expect "base64 illegal" 1 "" -- sh -c "printf 'TW!u' | \"$tool\" base64 decode"
expect_stderr_is "base64 illegal" "<stdin>: error: Base64-string contains an illegal character"
expect_usage "base64 bad mode" -- "$tool" base64 scramble
expect "base64 missing file" 1 "" -- "$tool" base64 encode missing.bin
expect_stderr_is "base64 missing file" "missing.bin: error: No such file or directory"

# --- wide characters ------------------------------------------------------
# A UTF-32 file is converted to the locale's multibyte encoding, so the tool
# takes on the user's locale; in the C locale the same file cannot be read.
printf '\xff\xfe\x00\x00<\x00\x00\x00r\x00\x00\x00>\x00\x00\x00\xe9\x00\x00\x00<\x00\x00\x00/\x00\x00\x00r\x00\x00\x00>\x00\x00\x00' > wide.xml
# UTF-16 in both byte orders, with a character beyond the 16-bit range (a
# surrogate pair: U+1F600).
printf '\xff\xfe<\x00r\x00>\x00\x3d\xd8\x00\xde<\x00/\x00r\x00>\x00' > wide16le.xml
printf '\xfe\xff\x00<\x00r\x00>\xd8\x3d\xde\x00\x00<\x00/\x00r\x00>' > wide16be.xml
if locale -a 2>/dev/null | grep -qix 'c\.utf-\?8'; then
    expect "wide file in a UTF-8 locale" 0 $'\xc3\xa9' -- env LC_ALL=C.UTF-8 "$tool" get wide.xml r
    expect "UTF-16 little-endian file" 0 $'\xf0\x9f\x98\x80' -- env LC_ALL=C.UTF-8 "$tool" get wide16le.xml r
    expect "UTF-16 big-endian file" 0 $'\xf0\x9f\x98\x80' -- env LC_ALL=C.UTF-8 "$tool" get wide16be.xml r
else
    echo "(no C.UTF-8 locale: the wide-character file is not tested)"
fi
expect "wide file in the C locale" 1 "" -- env LC_ALL=C "$tool" get wide.xml r
# each has the record reader turn wide text into UTF-8 as it reads, in any
# locale.
each_wide_cases=(
    $'wide.xml|\xc3\xa9'
    $'wide16le.xml|\xf0\x9f\x98\x80'
    $'wide16be.xml|\xf0\x9f\x98\x80'
)
for c in "${each_wide_cases[@]}"; do
    expect "each ${c%%|*}" 0 "${c#*|}" -- env LC_ALL=C "$tool" each r "${c%%|*}" r
done

finish xmltool
