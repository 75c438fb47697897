// The parse stacks give back the room a deep document leaves behind: a
// shrink keeps every item below the count, and leaves room for half the
// count again, so that the next pushes do not move the stack at once.
#include <gtest/gtest.h>

#include "parser/parse_stack.h"

using xml_internal::Stack;

namespace {

constexpr size_t kDeep = 100000;

TEST(ParseStack, ShrinkKeepsItemsAndGivesBackRoomOnlyWhenSparse) {
    Stack<size_t> s;
    for (size_t i = 0; i < kDeep; i++) ASSERT_TRUE(s.push(i));
    const size_t fullRoom = s.room;

    s.count = fullRoom / 2;  // exactly half: not sparse
    s.shrink();
    EXPECT_EQ(s.room, fullRoom);

    const size_t kept = 10000;
    s.count = kept;
    s.shrink();
    EXPECT_EQ(s.room, kept + kept / 2);
    EXPECT_FALSE(s.sparse());
    for (size_t i = 0; i < kept; i++) ASSERT_EQ(s.items[i], i);
    // Pushes up to the room move nothing; the next one doubles it.
    const size_t* const items = s.items;
    while (s.count < s.room) ASSERT_TRUE(s.push(s.count));
    EXPECT_EQ(s.items, items);
    ASSERT_TRUE(s.push(s.count));
    EXPECT_EQ(s.room, 2 * (kept + kept / 2));
    for (size_t i = 0; i < s.count; i++) ASSERT_EQ(s.items[i], i);

    // A stack emptied keeps the least room worth keeping.
    s.count = 0;
    s.shrink();
    EXPECT_EQ(s.room, Stack<size_t>::kKeptRoom);
}

TEST(ParseStack, SmallStacksKeepTheirRoom) {
    Stack<size_t> s;
    for (size_t i = 0; i < Stack<size_t>::kKeptRoom; i++) ASSERT_TRUE(s.push(i));
    const size_t room = s.room;
    s.count = 0;
    s.shrink();
    EXPECT_EQ(s.room, room);
}

// A stack with room inside itself moves to the heap when it outgrows it,
// keeping every item.
TEST(ParseStack, InlineRoomMovesToTheHeapWhole) {
    constexpr size_t kInline = 8;
    Stack<size_t, kInline> s;
    EXPECT_EQ(s.room, kInline);
    for (size_t i = 0; i < kInline; i++) ASSERT_TRUE(s.push(i));
    EXPECT_EQ(s.room, kInline);
    for (size_t i = kInline; i < 10 * kInline; i++) ASSERT_TRUE(s.push(i));
    EXPECT_GT(s.room, kInline);
    for (size_t i = 0; i < s.count; i++) ASSERT_EQ(s.items[i], i);
}

}  // namespace
