// text_collector.cpp - the text collector's entry: stores the text that
// stands between two tokens in a node through the adders, merging texts
// around a comment when the settings ask.  The element parser stores its
// texts the same way where they stand in its text (ElementParser::
// collectText); both trim with keptText and decode with the same decoder.
#include "base/platform.h"

#include "base/characters.h"
#include "model/memory.h"
#include "model/node_data.h"
#include "parser/parser.h"
#include "xmlParser.h"

using namespace xml_internal;

// Returns 1 when the text cannot be decoded or stored; the state's error
// tells why.
char XMLNode::maybeAddTxT(void* state, const char* end) {
    XML* x = static_cast<XML*>(state);
    const char* p = x->pendingText;
    if (!p) return 0;
    const int n = keptText(&p, end);
    if (n == 0) {
        x->pendingText = nullptr;
        return 0;
    }
    size_t length;
    char* text = fromXMLTokenText(p, n, x, &length);
    if (!text) return 1;
    x->pendingText = nullptr;

    XMLNodeDataTag* d = nodeData;
    const int t = orderCount(d);
    if (removeCommentsInMiddleOfText && d->textCount > 0 && d->clearCount > 0 && t >= 2) {
        const int* const order = orderArray(d);
        const int last = order[t - 1];
        const int before = order[t - 2];
        if (entryKind(last) == elementClear && entryKind(before) == elementText &&
            clearArray(d)[entryIndex(last)].openTag == XMLClearTags[2].open) {
            // Join first, so that a failure leaves the node as it was.
            char*& kept = textArray(d)[entryIndex(before)];
            const size_t a = std::strlen(kept);
            char* joined = growNodeString(d, kept, a, a + length + 1);
            if (!joined) {
                std::free(text);
                x->error = errorNoXMLData;
                return 1;
            }
            std::memcpy(joined + a, text, length + 1);
            kept = joined;
            std::free(text);

            const int ci = entryIndex(last);  // the last clear tag: no other one moves
            XMLClear* const clears = clearArray(d);
            freeNodeString(d, clears[ci].value);
            takeOutRecords(d, &ArrayTable::clears, clears, d->clearCount, ci, 1);
            d->clearCount--;
            removeOrderElement(d, elementClear, ci);
            return 0;
        }
    }
    if (!addText_priv(50, text, -1)) {  // frees the text
        x->error = errorNoXMLData;
        return 1;
    }
    return 0;
}
