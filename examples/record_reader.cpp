// Processes a multi-record export one record at a time with XMLRecordReader:
// each <order> of the <export> is parsed on its own, used and released, so an
// export of any size is read in the memory of its largest order.  An order
// that does not parse is reported with its position in the whole file, and
// the reading goes on with the next one.
#include <cstdio>

#include "xmlParser.h"
#include "xmlRecordReader.h"

int main(int argc, char** argv) {
    const char* file = argc > 1 ? argv[1] : "export.xml";
    XMLRecordReader reader;
    const XMLError opened = reader.openFile(file, "export/order");
    if (opened != errorNone) {
        std::printf("cannot read %s: %s\n", file, XMLNode::getError(opened));
        return 1;
    }

    XMLRecord order;
    long long orders = 0, skipped = 0, totalCents = 0;
    while (reader.next(&order)) {
        // Warnings keep the tree; errors (code 3 and above) leave none.
        if (order.error >= errorNoXMLData) {
            std::printf("order at line %lld skipped: %s (line %lld, column %lld)\n", order.line,
                        XMLNode::getError(order.error), order.errorLine, order.errorColumn);
            skipped++;
            continue;
        }
        long long cents = 0;
        const int items = order.node.nChildNode("item");
        for (int i = 0; i < items; i++) {
            const XMLNode item = order.node.getChildNode("item", i);
            const double price = xmltof(item.getAttribute("price"), 0.0);
            cents +=
                static_cast<long long>(price * 100 + 0.5) * xmltoi(item.getAttribute("qty"), 1);
        }
        std::printf("%s for %s: %d item(s), %lld.%02lld\n", order.node.getAttribute("id"),
                    order.node.getAttribute("customer"), items, cents / 100, cents % 100);
        orders++;
        totalCents += cents;
    }
    // The end: errorNone, or why the reading stopped (a cut file, say).
    if (reader.status() != errorNone) {
        std::printf("reading stopped: %s at line %lld, column %lld\n",
                    XMLNode::getError(reader.status()), reader.statusLine(), reader.statusColumn());
        return 1;
    }
    std::printf("%lld orders, %lld.%02lld in all; %lld skipped\n", orders, totalCents / 100,
                totalCents % 100, skipped);
    return 0;
}
