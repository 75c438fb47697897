// The blocks a parse writes its records into, and the text block they point
// into, go with their last reference whatever the order: in particular when
// every record of the block being filled is released before the builder
// lets the block go (an element that could not join its parent, when memory
// ran out), the block still gives back its reference on the text.
#include <gtest/gtest.h>

#include "alloc_hook.h"
#include "model/memory.h"

using namespace xml_internal;

namespace {

constexpr size_t kChunk = 128;

TEST(BlockBuilder, BlockEmptiedBeforeItIsLetGoReleasesTheText) {
    long live = -1;
    {
        alloc_hook::Scope hook;
        {
            BlockBuilder builder;
            ASSERT_NE(builder.copyText("<a/>", 4), nullptr);
            NodeBlock* block = nullptr;
            ASSERT_NE(builder.chunk(kChunk, &block), nullptr);
            // The chunk's record is released while the builder still fills
            // the block.
            dropBlock(block, 1);
        }
        live = hook.live();
        if (hook.calls() == 0) GTEST_SKIP() << "allocation hook not linked into the library";
    }
    EXPECT_EQ(live, 0);
}

TEST(BlockBuilder, BlockOutlivingTheBuilderReleasesTheTextWithItsLastRecord) {
    long live = -1;
    {
        alloc_hook::Scope hook;
        NodeBlock* block = nullptr;
        {
            BlockBuilder builder;
            ASSERT_NE(builder.copyText("<a/>", 4), nullptr);
            ASSERT_NE(builder.chunk(kChunk, &block), nullptr);
            ASSERT_NE(builder.chunk(kChunk, &block), nullptr);
        }
        dropBlock(block, 1);
        dropBlock(block, 1);
        live = hook.live();
        if (hook.calls() == 0) GTEST_SKIP() << "allocation hook not linked into the library";
    }
    EXPECT_EQ(live, 0);
}

}  // namespace
