// edits.cpp - see edits.h.  The choices depend only on the random stream and
// on what the tree shows through the public interface, so two libraries
// that agree on every result make the same edits.
#include "edits.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "canonical.h"

namespace differential {

namespace {

// Handles held during a sequence: the root is the first.
const int kHandles = 4;
// The trees are written and dumped after this many operations.
const int kCheckpointEvery = 3;
// Deep copies stop once the root writes to more bytes than this: copies
// moved back in double the tree each time.
const int kMaxCopiedSize = 1 << 14;

// Names used by the adders, renames and lookups; the list holds an empty name, a prefixed name,
// mixed case and byte pairs that are characters in some multibyte modes.
const char* const kNames[] = {"a", "B", "b", "new", "x:y", "", "\xc3\xa9", "\x82\xa0", "PRE"};
// Values for texts, attributes and clears; several hold markup characters or section closers, so
// the written text shows how each library writes them back.
const char* const kTexts[] = {"t",        "a&b", "<x>", "",   " sp ", "caf\xc3\xa9",
                              "\x82\xa0", "'\"", "]]>", "\n", "x y",  "-->"};
// Paths for getChildNodeByPath with '/' as separator, including the empty path, a double separator
// and a trailing separator.
const char* const kPaths[] = {"a", "a/b", "b/x", "", "//", "new/", "item/a", "A/B"};

struct Delimiters {
    const char* open;
    const char* close;
};
// The first entry has both delimiters null and the last two have one side null, so the clear
// adders see complete, missing and half-missing delimiter pairs.
const Delimiters kDelimiters[] = {{nullptr, nullptr},  {"<!--", "-->"},    {"<![CDATA[", "]]>"},
                                  {"<PRE>", "</PRE>"}, {"<!DOCTYPE", ">"}, {"<!--", nullptr},
                                  {nullptr, "]]>"}};

// Keeps kHandles nodes. Slot 0 is the root passed in and is never reassigned. Slots 1 to 3 start
// empty and are filled by adds, copies, path lookups and handle steps, so they may hold nodes
// outside the root's tree.
class Editor {
public:
    // Both the stream and the output are held by reference, so they must outlive the Editor; every
    // draw advances the caller's stream.
    Editor(const XMLNode& root, Random& random, std::string& output) : r(random), out(output) {
        h[0] = root;
    }

    // Checkpoints follow every third step and the last one: 7 steps dump after steps 3, 6 and 7,
    // while 6 steps dump after 3 and 6. Zero or negative steps write nothing, and steps is
    // returned unchanged.
    int run(int steps) {
        for (int i = 1; i <= steps; i++) {
            step();
            if (i % kCheckpointEvery == 0 || i == steps) checkpoint();
        }
        return steps;
    }

private:
    Random& r;
    std::string& out;
    XMLNode h[kHandles];
    // The root's size from the last checkpoint, read by case 11; it stays 0 until the first
    // checkpoint and can be up to two steps old.
    int lastSize = 0;

    void line(const std::string& s) { out += s + '\n'; }

    const char* name() { return r.pick(kNames); }
    // About one call in twenty returns null, so every text operation also meets a null value.
    const char* text() { return r.percent(5) ? nullptr : r.pick(kTexts); }
    // The _WOSD calls get a fresh stringDup copy, and null stays null.
    char* owned(const char* s) { return s ? stringDup(s) : nullptr; }
    // Subtracts two from r.below(8), so a draw of 0 gives -2 and a draw of 3 gives 1, which also
    // tries negative positions.
    int position() { return static_cast<int>(r.below(8)) - 2; }

    // A node reached from one of the handles by a few random steps.
    XMLNode node() {
        XMLNode n = h[r.below(kHandles)];
        // An empty handle falls back to the root, so every walk starts at a node.
        if (n.isEmpty()) n = h[0];
        // The percent draw comes before the child count is checked. The stream therefore consumes
        // the same draws in both libraries as long as they agree on child counts.
        while (r.percent(60) && n.nChildNode() > 0)
            n = n.getChildNode(static_cast<int>(r.below(static_cast<unsigned>(n.nChildNode()))));
        // One walk in ten ends one level up; a node without a parent stays where it is.
        if (r.percent(10)) {
            XMLNode parent = n.getParentNode();
            if (!parent.isEmpty()) n = parent;
        }
        return n;
    }

    static std::string nodeName(const XMLNode& n) {
        if (n.isEmpty()) return "-";
        // Prints "-" for an empty node, prefixes declarations with "?", and prints "#" for a node
        // with no name.
        return (n.isDeclaration() ? "?" : "") + (n.getName() ? quoted(n.getName()) : "#");
    }

    static std::string attribute(const XMLAttribute* a) {
        if (!a) return "null";
        // Compares by address against the shared empty record, so a result that is the empty
        // record prints differently from null or a real attribute.
        if (a == &XMLNode::emptyXMLAttribute) return "none";
        return quoted(a->name) + '=' + quoted(a->value);
    }

    static std::string clear(const XMLClear* c) {
        if (!c) return "null";
        if (c == &XMLNode::emptyXMLClear) return "none";
        return '[' + quoted(c->openTag) + '|' + quoted(c->value) + '|' + quoted(c->closeTag) + ']';
    }

    // Prints each handle's tree and its parent, then the root written compact and formatted, then
    // the compact text of each non-empty extra handle.
    void checkpoint() {
        for (int i = 0; i < kHandles; i++) {
            const XMLNode& n = h[i];
            line("  h" + std::to_string(i) + ' ' + dumpTree(n) + " parent " +
                 nodeName(n.getParentNode()));
        }
        const std::string compact = written(h[0], 0);
        // atoi takes the leading digits of the compact line as the size and yields 0 when there
        // are none.
        lastSize = std::atoi(compact.c_str());
        line("  compact " + compact);
        line("  formatted " + written(h[0], 1));
        for (int i = 1; i < kHandles; i++)
            if (!h[i].isEmpty()) line("  h" + std::to_string(i) + " compact " + written(h[i], 0));
    }

    void step() {
        XMLNode a = node();
        const std::string at = nodeName(a);
        // Draws from 22 operations; cases cover 0 to 20, and 21 falls to the default, which makes
        // a new top node.
        const unsigned op = r.below(22);
        std::string s = "op " + std::to_string(op) + " on " + at + ": ";
        switch (op) {
            case 0: {
                const char* n = name();
                // The bool converts to 1 or 0, so about 15 percent of added children are
                // declarations.
                const char decl = r.percent(15);
                XMLNode c = a.addChild(n, decl, position());
                s += nodeName(c);
                // Half the new children go into a random extra handle, so later steps can start
                // from them.
                if (r.percent(50)) h[1 + r.below(kHandles - 1)] = c;
                break;
            }
            case 1: {
                char* n = owned(name());
                const char decl = r.percent(15);
                s += nodeName(a.addChild_WOSD(n, decl, position()));
                break;
            }
            case 2: {
                const char* n = name();
                const char* v = text();
                s += attribute(a.addAttribute(n, v));
                break;
            }
            case 3: {
                char* n = owned(name());
                char* v = owned(text());
                s += attribute(a.addAttribute_WOSD(n, v));
                break;
            }
            case 4: {
                const char* t = text();
                s += quoted(a.addText(t, position()));
                break;
            }
            case 5: {
                char* t = owned(text());
                s += quoted(a.addText_WOSD(t, position()));
                break;
            }
            case 6:
            case 7: {
                const Delimiters& d = r.pick(kDelimiters);
                const char* v = text();
                const int p = position();
                s += clear(op == 6 ? a.addClear(v, d.open, d.close, p)
                                   : a.addClear_WOSD(owned(v), d.open, d.close, p));
                break;
            }
            case 8: {  // a move (refused under itself), or a nameless node's children
                XMLNode b = node();
                // b is drawn after a and may be a itself, its ancestor or a node in another tree.
                s += nodeName(b) + " -> " + nodeName(a.addChild(b, position()));
                break;
            }
            case 9: {
                // A null name comes up one time in ten. Half the renames use updateName and half
                // use the _WOSD form with a copy.
                const char* n = r.percent(10) ? nullptr : name();
                s += quoted(r.percent(50) ? a.updateName(n) : a.updateName_WOSD(owned(n)));
                break;
            }
            case 10: {  // the root is emptied rarely
                // A parentless node is skipped four times in five, and the line then ends right
                // after the colon.
                if (a.getParentNode().isEmpty() && r.percent(80)) break;
                a.deleteNodeContent();
                s += dumpTree(a);
                break;
            }
            case 11: {
                // Copying stops once the last measured size passes 16384 bytes (1 << 14); for
                // example, a root of 20000 bytes skips the copy.
                if (lastSize > kMaxCopiedSize) break;
                XMLNode copy = a.deepCopy();
                s += dumpTree(copy);
                const int slot = 1 + static_cast<int>(r.below(kHandles - 1));
                h[slot] = copy;
                // The copy stays in its handle either way; 60 percent are also added under another
                // node.
                if (r.percent(60)) {
                    XMLNode b = node();
                    s += " into " + nodeName(b) + ' ' + nodeName(b.addChild(copy, position()));
                }
                break;
            }
            case 12: s += updateAttribute(a); break;
            case 13: {
                // A node without texts still tries index 0.
                const int i = a.nText() ? r.index(a.nText()) : 0;
                const char* t = text();
                switch (r.below(3)) {
                    case 0: s += quoted(a.updateText(t, i)); break;
                    // The second and third forms locate the text by the pointer that getText
                    // returns.
                    case 1: s += quoted(a.updateText(t, a.getText(i))); break;
                    default: s += quoted(a.updateText_WOSD(owned(t), a.getText(i))); break;
                }
                break;
            }
            case 14: s += updateClear(a); break;
            case 15: {
                const int i = r.index(a.nAttribute());
                switch (r.below(3)) {
                    case 0: a.deleteAttribute(i); break;
                    case 1: a.deleteAttribute(name()); break;
                    default: {
                        // n owns its own copy, so record.name stays readable whatever the delete
                        // does; an empty name passes null instead of a record.
                        const std::string n = a.getAttributeName(i) ? a.getAttributeName(i) : "";
                        XMLAttribute record = {n.c_str(), nullptr};
                        a.deleteAttribute(n.empty() ? nullptr : &record);
                        break;
                    }
                }
                s += dumpTree(a);
                break;
            }
            case 16: {
                const int i = r.index(a.nText());
                if (r.percent(50))
                    a.deleteText(i);
                else
                    a.deleteText(a.getText(i));
                s += dumpTree(a);
                break;
            }
            case 17: {
                const int i = r.index(a.nClear());
                switch (r.below(3)) {
                    case 0: a.deleteClear(i); break;
                    case 1: a.deleteClear(a.getClear(i).value); break;
                    default: {
                        XMLClear c = a.getClear(i);
                        // A clear whose value is null passes null instead of a record.
                        a.deleteClear(c.value ? &c : nullptr);
                        break;
                    }
                }
                s += dumpTree(a);
                break;
            }
            case 18: {
                const char* path = r.pick(kPaths);
                XMLNode found = a.getChildNodeByPath(path, r.percent(50), '/');
                s += quoted(path) + ' ' + nodeName(found);
                if (r.percent(30)) h[1 + r.below(kHandles - 1)] = found;
                break;
            }
            case 19: s += queries(a); break;
            case 20: {
                const int slot = 1 + static_cast<int>(r.below(kHandles - 1));
                // Three times in ten the handle is emptied.
                h[slot] = r.percent(70) ? node() : XMLNode();
                s += "h" + std::to_string(slot) + ' ' + nodeName(h[slot]);
                break;
            }
            default: {
                const int slot = 1 + static_cast<int>(r.below(kHandles - 1));
                h[slot] =
                    XMLNode::createXMLTopNode(r.percent(10) ? nullptr : name(), r.percent(20));
                s += nodeName(h[slot]);
                break;
            }
        }
        line(s);
    }

    std::string updateAttribute(XMLNode& a) {
        const int i = r.index(a.nAttribute());
        const char* v = text();
        const char* n = r.percent(50) ? name() : nullptr;
        // When index i has no attribute, the name b is used by the name-based forms.
        const std::string old = a.getAttributeName(i) ? a.getAttributeName(i) : "b";
        switch (r.below(5)) {
            case 0: return attribute(a.updateAttribute(v, n, i));
            case 1: return attribute(a.updateAttribute(v, n, old.c_str()));
            case 2: {
                // The new record takes name n, or "n" when n is null.
                XMLAttribute fresh = {n ? n : "n", v};
                XMLAttribute oldRecord = {old.c_str(), nullptr};
                return attribute(a.updateAttribute(&fresh, r.percent(70) ? &oldRecord : nullptr));
            }
            case 3: return attribute(a.updateAttribute_WOSD(owned(v), owned(n), i));
            default: return attribute(a.updateAttribute_WOSD(owned(v), owned(n), old.c_str()));
        }
    }

    std::string updateClear(XMLNode& a) {
        const int i = r.index(a.nClear());
        const char* v = text();
        switch (r.below(5)) {
            case 0: return clear(a.updateClear(v, i));
            case 1: return clear(a.updateClear(v, a.getClear(i).value));
            case 2: {
                XMLClear old = a.getClear(i);
                // The new record has no delimiters, and its value is "v" when the text is null.
                XMLClear fresh = {v ? v : "v", nullptr, nullptr};
                return clear(a.updateClear(&fresh, old.value ? &old : nullptr));
            }
            case 3: return clear(a.updateClear_WOSD(owned(v), i));
            default: return clear(a.updateClear_WOSD(owned(v), a.getClear(i).value));
        }
    }

    // Lookups and positions, which change nothing.
    std::string queries(const XMLNode& a) {
        const char* n = name();
        const int i = r.index(a.nChildNode());
        std::string s = quoted(n);
        // getChildNode writes the lookup's iterator position into it, and that position is printed
        // after the node.
        int it = 0;
        s += " child " + nodeName(a.getChildNode(n, &it)) + '/' + std::to_string(it);
        s += " occurrence " + nodeName(a.getChildNode(n, r.index(3)));
        s += " count " + std::to_string(a.nChildNode(n));
        s += " attribute " + quoted(a.getAttribute(n, r.index(2)));
        s += " set " + std::to_string(a.isAttributeSet(n));
        s +=
            " with " + nodeName(a.getChildNodeWithAttribute(n, "a", r.percent(50) ? "t" : nullptr));
        s += " positions " + std::to_string(a.positionOfChildNode(i)) + ' ' +
             std::to_string(a.positionOfChildNode(a.getChildNode(i))) + ' ' +
             std::to_string(a.positionOfChildNode(n, r.index(2))) + ' ' +
             std::to_string(a.positionOfText(r.index(a.nText()))) + ' ' +
             std::to_string(a.positionOfText(a.getText(r.index(a.nText())))) + ' ' +
             std::to_string(a.positionOfClear(r.index(a.nClear()))) + ' ' +
             std::to_string(a.positionOfClear(a.getClear(r.index(a.nClear())).value));
        s += " kinds";
        // Asks from one index below the range up to nElement inclusive, stopping before 12; for
        // example, nElement 3 asks indices -1 to 3.
        for (int k = -1; k <= a.nElement() && k < 12; k++)
            s += ' ' + std::to_string(static_cast<int>(a.enumContents(k).kind));
        return s;
    }
};

}  // namespace

// Each call builds a fresh Editor, so handles and lastSize do not carry over between runs.
int editTree(const XMLNode& root, Random& r, int steps, std::string& out) {
    return Editor(root, r, out).run(steps);
}

}  // namespace differential
