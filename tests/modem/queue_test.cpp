/*
 * Exercises a ring of strings whose size is given in slots: how many it holds, in which order it
 * gives them back, and what happens when it is full, empty, cleared or sized anew. Each test
 * builds its own Queue, so none depends on another. Numbered strings make a lost or reordered
 * entry show by its value.
 */
#include <gtest/gtest.h>

#include "queue.h"

namespace {

void AddNumbered(Queue& queue, int from, int to) {
    for (int i = from; i <= to; ++i) queue.Add("s" + std::to_string(i));
}

TEST(Queue, NewQueueIsEmpty) {
    Queue queue(50);
    EXPECT_EQ(queue.Count(), 0);
    EXPECT_TRUE(queue.IsEmpty());
    EXPECT_FALSE(queue.IsFull());
    EXPECT_EQ(queue.Remove(), "");
}

TEST(Queue, HoldsOneLessThanItsSlotsAndDropsWhenFull) {
    Queue queue(50);
    AddNumbered(queue, 1, 49);
    EXPECT_TRUE(queue.IsFull());
    EXPECT_EQ(queue.Count(), 49);
    queue.Add("dropped");
    EXPECT_EQ(queue.Count(), 49);
    EXPECT_EQ(queue.Remove(), "s1");
    for (int i = 2; i <= 49; ++i) EXPECT_EQ(queue.Remove(), "s" + std::to_string(i));
    EXPECT_TRUE(queue.IsEmpty());
}

TEST(Queue, KeepsOrderAcrossTheWrap) {
    Queue queue(50);
    AddNumbered(queue, 1, 30);
    for (int i = 0; i < 30; ++i) queue.Remove();
    // Thirty entries have come and gone, so with 50 slots these thirty run past the last slot and
    // go on at the first.
    AddNumbered(queue, 31, 60);
    EXPECT_EQ(queue.Count(), 30);
    for (int i = 31; i <= 60; ++i) EXPECT_EQ(queue.Remove(), "s" + std::to_string(i));
}

TEST(Queue, ClearDropsWhatIsHeld) {
    Queue queue(50);
    AddNumbered(queue, 1, 5);
    queue.Clear();
    EXPECT_EQ(queue.Count(), 0);
    queue.Add("after");
    EXPECT_EQ(queue.Remove(), "after");
    EXPECT_TRUE(queue.IsEmpty());
}

// The capacity is one less than the slots, here 0: nothing can be added, and nothing is there to
// remove.
TEST(Queue, OneSlotIsEmptyAndFullAtOnce) {
    Queue queue(1);
    EXPECT_TRUE(queue.IsEmpty());
    EXPECT_TRUE(queue.IsFull());
    queue.Add("x");
    EXPECT_EQ(queue.Count(), 0);
    EXPECT_EQ(queue.Remove(), "");
}

TEST(Queue, InitializeDiscardsAndLargestRingWorks) {
    Queue queue(3);
    AddNumbered(queue, 1, 2);
    queue.Initialize(16384);
    EXPECT_TRUE(queue.IsEmpty());
    AddNumbered(queue, 1, 16383);
    EXPECT_TRUE(queue.IsFull());
    EXPECT_EQ(queue.Count(), 16383);
    EXPECT_EQ(queue.Remove(), "s1");
    // Removing "s1" freed one place, so this entry is taken and the count is back at 16383.
    queue.Add("last");
    EXPECT_EQ(queue.Count(), 16383);
}

TEST(Queue, EmptyStringsAreHeldLikeOthers) {
    Queue queue(4);
    queue.Add("");
    EXPECT_EQ(queue.Count(), 1);
    // An empty queue returns "" as well; the count and IsEmpty tell a held empty string from none.
    EXPECT_EQ(queue.Remove(), "");
    EXPECT_TRUE(queue.IsEmpty());
}

}  // namespace
