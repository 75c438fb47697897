// delete.cpp - removing attributes, texts and clear tags.  Arrays are never
// shrunk: a kind's array keeps its allocation while records remain and is
// freed when its last record goes (takeOutRecords, model/memory.h).
#include "base/platform.h"

#include "model/node_data.h"
#include "xmlParser.h"
#include "model/memory.h"

using namespace xml_internal;

// Both strings are freed while a[index] still names this attribute, since takeOutRecords moves the
// later records down over it; it gets the count from before the decrement.
void XMLNode::deleteAttribute(int index) {
    if (!nodeData || index < 0 || index >= nodeData->attributeCount) return;
    NodeData* d = nodeData;
    XMLAttribute* const a = attributeArray(d);
    freeNodeString(d, a[index].name);
    freeNodeString(d, a[index].value);
    takeOutRecords(d, &ArrayTable::attributes, a, d->attributeCount, index, 1);
    d->attributeCount--;
}

// Only the first attribute whose name matches ignoring ASCII case goes; a null name or no match
// gives -1, which the index overload ignores.
void XMLNode::deleteAttribute(const char* name) {
    if (!nodeData) return;
    deleteAttribute(findAttributeByName(nodeData, name, 0));
}

// Goes by the record's name, so the first attribute with an equal name is removed.
void XMLNode::deleteAttribute(XMLAttribute* record) {
    if (!record) return;
    deleteAttribute(record->name);
}

void XMLNode::deleteText(int index) {
    if (!nodeData || index < 0 || index >= nodeData->textCount) return;
    NodeData* d = nodeData;
    char** const texts = textArray(d);
    freeNodeString(d, texts[index]);
    takeOutRecords(d, &ArrayTable::texts, texts, d->textCount, index, 1);
    d->textCount--;
    // The text's entry in the order array is removed after the text array itself shrinks.
    removeOrderElement(d, elementText, index);
}

void XMLNode::deleteText(const char* storedText) { deleteText(indexText(storedText)); }

void XMLNode::deleteClear(int index) {
    if (!nodeData || index < 0 || index >= nodeData->clearCount) return;
    NodeData* d = nodeData;
    XMLClear* const clears = clearArray(d);
    freeNodeString(d, clears[index].value);  // the delimiters are never owned
    takeOutRecords(d, &ArrayTable::clears, clears, d->clearCount, index, 1);
    d->clearCount--;
    removeOrderElement(d, elementClear, index);
}

void XMLNode::deleteClear(const char* storedValue) { deleteClear(indexClear(storedValue)); }

// Goes by the record's value, through indexClear, rather than by its address.
void XMLNode::deleteClear(XMLClear* record) {
    if (!record) return;
    deleteClear(record->value);
}
